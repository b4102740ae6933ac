// A thread that watches one file descriptor and wakes the game's event loop when it can be
// read, then waits until the loop has read it before it watches again, so that one waiting
// message wakes the loop once. It never reads the descriptor itself: the bus connection stays
// the event loop's alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace single_instance {

class BusListener {
 public:
  BusListener() = default;
  ~BusListener();  // stops the thread
  BusListener(const BusListener&) = delete;
  BusListener& operator=(const BusListener&) = delete;

  [[nodiscard]] bool Start(int fd, std::function<void()> wake, std::string& why);
  // The loop has read what woke it: watch again.
  void Rearm();

 private:
  void Watch();

  int fd_ = -1;
  int stop_[2] = {-1, -1};  // a pipe: a byte on it ends the thread
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable rearmed_;
  bool armed_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace single_instance
