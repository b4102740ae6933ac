// The bus descriptor's watcher thread.
#include "single_instance/bus_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace single_instance {

bool BusListener::Start(int fd, std::function<void()> wake, std::string& why) {
  if (::pipe2(stop_, O_CLOEXEC) != 0) {
    why = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }
  // Both are set before the thread exists, as Watch reads them without the lock.
  fd_ = fd;
  wake_ = std::move(wake);
  try {
    thread_ = std::thread([this] { Watch(); });
  } catch (const std::system_error& error) {
    why = std::string("cannot start the bus listener: ") + error.what();
    // The pipe stays in stop_ until the destructor closes it; there is no thread to join then.
    return false;
  }
  return true;
}

BusListener::~BusListener() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Watch blocks in one of two places: the notify ends its wait for Rearm, the byte ends its
    // poll.
    rearmed_.notify_one();
    const char byte = 'q';
    while (::write(stop_[1], &byte, 1) == -1 && errno == EINTR) {
    }
    thread_.join();
  }
  // Closed only after the join, since the thread polls the read end; fd_ is left open.
  for (int& end : stop_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void BusListener::Rearm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  rearmed_.notify_one();
}

void BusListener::Watch() {
  for (;;) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    std::unique_lock lock(mutex_);
    // Cleared before wake_, not after: the loop may call Rearm before wake_ returns, and clearing
    // then would lose it and leave the wait below stuck.
    armed_ = false;
    lock.unlock();
    wake_();
    // A bus that hung up is read once more by the loop, which then learns it is gone.
    if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
    lock.lock();
    rearmed_.wait(lock, [this] { return armed_ || stopping_; });
    if (stopping_) return;
  }
}

}  // namespace single_instance
