// Speaks a report through the desktop's speech server (speech-dispatcher), so that a player who
// cannot see hears it even where no screen reader reads the box. The talking happens in a child
// process of its own: a missing, stopped, frozen or silent server can never hold the program up,
// and whatever it does is ended with the report.
#pragma once

#include <chrono>
#include <string>

namespace report {

// How long the end of the program waits, at most, for the text to be handed over.
inline constexpr std::chrono::milliseconds kSpeechHandOverBound{1000};

class SpokenReport {
 public:
  // Starts handing "title: text" to the speech server, at once and without waiting.
  SpokenReport(const std::string& title, const std::string& text);
  // Waits until the text has been handed over or refused, but no longer than
  // kSpeechHandOverBound from the start; then ends the talking and says on standard error
  // when the text was not spoken.
  ~SpokenReport();
  SpokenReport(const SpokenReport&) = delete;
  SpokenReport& operator=(const SpokenReport&) = delete;

  // The program is to end at once: the destructor waits no more.
  void Abandon() { abandoned_ = true; }

 private:
  std::string title_;
  std::chrono::steady_clock::time_point started_;
  bool abandoned_ = false;
  int talker_ = -1;  // the child process that talks to the server
  int answer_ = -1;  // the pipe on which it says why it could not, and closes when done
};

}  // namespace report
