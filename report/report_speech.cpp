// The spoken report through libspeechd where the build has it (Linux); elsewhere nothing, as on
// Windows, where the system's message box is what the screen reader reads.
#include "report/report_speech.h"

#include <cstdio>

#if HOLLENBY_SPEECHD
#include <fcntl.h>
#include <libspeechd.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "report/child_environment.h"
#endif

namespace report {

#if HOLLENBY_SPEECHD
namespace {

void SayNotSpoken(const std::string& title, const std::string& why) {
  std::fprintf(stderr, "%s: not spoken: %s\n", title.c_str(), why.c_str());
  std::fflush(stderr);
}

// Hands the text over; speech-dispatcher speaks it after this connection closes. Returns why
// it could not, or nothing.
std::string Speak(const std::string& text) {
  char* error = nullptr;
  // Autospawn starts the server where it is installed but not running; where it is not
  // installed this fails at once. Either way it may block, which only the talker feels.
  SPDConnection* speech = spd_open2("hollenby", "report", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  if (speech == nullptr) {
    std::string why = error != nullptr ? error : "cannot connect to speech-dispatcher";
    std::free(error);
    return why.substr(0, why.find('\n'));  // the rest is the server's log
  }
  // Priority "message" is not cut off by a screen reader reading the box at the same moment
  // (it speaks at "text"), and does not cut off what the screen reader is saying either.
  const bool said = spd_say(speech, SPD_MESSAGE, text.c_str()) >= 0;
  spd_close(speech);
  return said ? std::string() : "speech-dispatcher refused the text";
}

}  // namespace

SpokenReport::SpokenReport(const std::string& title, const std::string& text)
    : title_(title), started_(std::chrono::steady_clock::now()) {
  const std::string spoken = title + ": " + text;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    SayNotSpoken(title_, "no pipe to the talker");
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    // A group of its own, so that a start of the server that never finishes ends with it (a
    // server that did start has left the group as a daemon); and it never outlives the game.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    LeaveOutTheGamesOwn();  // also for a speech-dispatcher it starts, which outlives the game
    const std::string failure = Speak(spoken);
    if (!failure.empty()) (void)!::write(ends[1], failure.data(), failure.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  if (child > 0) ::setpgid(child, child);  // also here, before the group may need ending
  if (child < 0) {
    ::close(ends[0]);
    SayNotSpoken(title_, "no process to talk from");
    return;
  }
  talker_ = child;
  answer_ = ends[0];
}

SpokenReport::~SpokenReport() {
  if (talker_ < 0) return;
  const auto deadline = abandoned_ ? started_ : started_ + kSpeechHandOverBound;
  std::string failure;
  bool done = false;
  for (;;) {  // until the talker closes its end, or the deadline
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd answer{answer_, POLLIN, 0};
    const int ready = ::poll(&answer, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(answer_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      done = true;
      break;
    }
    failure.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(answer_);
  if (!done) ::kill(-talker_, SIGKILL);  // not reaped yet: the group's number is still ours
  while (::waitpid(talker_, nullptr, 0) == -1 && errno == EINTR) {
  }
  if (!done)
    failure = abandoned_ ? "the program was ended first" : "speech-dispatcher did not answer within a second";
  if (!failure.empty()) SayNotSpoken(title_, failure);
}

#else

SpokenReport::SpokenReport(const std::string& title, const std::string&)
    : title_(title), started_(std::chrono::steady_clock::now()) {}

SpokenReport::~SpokenReport() = default;

#endif

}  // namespace report
