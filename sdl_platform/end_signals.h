// SIGTERM, SIGINT and SIGHUP end the game whatever it is doing. A handler only wakes a watcher
// thread, which has a second thread ask the event loop to end the game as Escape does; should
// the game not have ended a short while after the first signal (blocked in Xlib showing its
// window, in SDL, or with no event loop running at all), the watcher ends the process itself,
// the report box with it. POSIX only.
#pragma once

#include <string>

struct SDL_Thread;

namespace platform {

class EndSignals {
 public:
  // Takes over the three signals from their present handlers; false with the reason when the
  // watcher cannot start.
  [[nodiscard]] bool Start(std::string& why);
  // Gives the signals back to their earlier handlers and ends the watcher.
  ~EndSignals();
  // From now on a signal ends the game by the watcher's deadline alone, asking SDL for nothing:
  // before SDL's event handling ends.
  void StopWaking();
  EndSignals() = default;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // A failure is being reported from now on: a signal that has to end the process itself then
  // ends it with status 1, as the report would have.
  static void FailureBeingReported();

 private:
  SDL_Thread* watcher_ = nullptr;
  SDL_Thread* waker_ = nullptr;
  bool installed_ = false;
};

}  // namespace platform
