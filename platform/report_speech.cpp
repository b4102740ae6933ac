// The spoken report: libspeechd where the build has it (Linux), nothing elsewhere, where the
// system's message box is what the screen reader reads.
#include "platform/report_speech.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#if HOLLENBY_SPEECHD
#include <libspeechd.h>
#endif

namespace platform {

struct SpokenReport::Shared {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  std::string failure;  // why it was not spoken; empty once it was handed over
};

namespace {

#if HOLLENBY_SPEECHD
// Hands the text over and returns; speech-dispatcher speaks it after this connection closes.
std::string Speak(const std::string& text) {
  char* error = nullptr;
  // Autospawn starts the server where it is installed but not running; where it is not
  // installed this fails at once. Either way it may block, which only this thread feels.
  SPDConnection* speech =
      spd_open2("hollenby", "report", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  if (speech == nullptr) {
    std::string why = error != nullptr ? error : "cannot connect to speech-dispatcher";
    std::free(error);
    why = why.substr(0, why.find('\n'));  // the rest is the server's log
    return why;
  }
  // Priority "message" is not cut off by a screen reader reading the box at the same moment
  // (it speaks at "text"), and does not cut off what the screen reader is saying either.
  const bool said = spd_say(speech, SPD_MESSAGE, text.c_str()) >= 0;
  spd_close(speech);
  return said ? std::string() : "speech-dispatcher refused the text";
}
#else
std::string Speak(const std::string&) { return {}; }  // the system's box is read instead
#endif

}  // namespace

SpokenReport::SpokenReport(const std::string& title, const std::string& text)
    : shared_(std::make_shared<Shared>()), title_(title), started_(std::chrono::steady_clock::now()) {
  try {
    // Detached: should the server never answer, the program ends without it.
    std::thread([shared = shared_, spoken = title + ": " + text] {
      std::string failure = Speak(spoken);
      const std::lock_guard<std::mutex> held(shared->lock);
      shared->failure = std::move(failure);
      shared->done = true;
      shared->changed.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    shared_->done = true;
    shared_->failure = std::string("no thread to speak from: ") + e.what();
  }
}

SpokenReport::~SpokenReport() {
  std::unique_lock<std::mutex> held(shared_->lock);
  const auto deadline = abandoned_ ? started_ : started_ + kSpeechHandOverBound;
  const bool done = shared_->changed.wait_until(held, deadline, [this] { return shared_->done; });
  std::string failure = shared_->failure;
  held.unlock();
  if (!done)
    failure = abandoned_ ? "the program was ended first" : "speech-dispatcher did not answer within a second";
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: not spoken: %s\n", title_.c_str(), failure.c_str());
    std::fflush(stderr);
  }
}

}  // namespace platform
