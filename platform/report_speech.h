// Speaks a report through the desktop's speech server (speech-dispatcher), so that a player who
// cannot see hears it even where no screen reader reads the box. The talking happens on a thread
// of its own: a missing, stopped, frozen or silent server can never hold the program up.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// How long the end of the program waits, at most, for the text to be handed over.
inline constexpr std::chrono::milliseconds kSpeechHandOverBound{1000};

class SpokenReport {
 public:
  // Starts handing "title: text" to the speech server, at once and without waiting.
  SpokenReport(const std::string& title, const std::string& text);
  // Waits until the text has been handed over or refused, but no longer than
  // kSpeechHandOverBound from the start; then says on standard error when it was not spoken.
  ~SpokenReport();
  // The program is to end at once: the destructor waits no more.
  void Abandon() { abandoned_ = true; }
  SpokenReport(const SpokenReport&) = delete;
  SpokenReport& operator=(const SpokenReport&) = delete;

  struct Shared;  // what the talking thread and the owner both see

 private:
  std::shared_ptr<Shared> shared_;
  std::string title_;
  std::chrono::steady_clock::time_point started_;
  bool abandoned_ = false;
};

}  // namespace platform
