// How the audio callback announces a cue's end to the main thread: an SDL event, which wakes the
// event wait, and a semaphore beside it, which wakes a thread blocked on it at once, where the
// event's wake-up may first travel through the window system.
#pragma once

#include <SDL.h>

namespace sound_device {

class CueEndSignal {
 public:
  explicit CueEndSignal(Uint32 event) : event_(event), semaphore_(SDL_CreateSemaphore(0)) {}
  ~CueEndSignal() {
    if (semaphore_ != nullptr) SDL_DestroySemaphore(semaphore_);
  }
  CueEndSignal(const CueEndSignal&) = delete;
  CueEndSignal& operator=(const CueEndSignal&) = delete;

  // On the audio thread: the event first, then the semaphore.
  void PostEvent() const {
    SDL_Event ended{};
    ended.type = event_;
    SDL_PushEvent(&ended);
  }
  void PostSemaphore() const {
    if (semaphore_ != nullptr) SDL_SemPost(semaphore_);
  }
  // Null if it could not be created; then only the event wakes a wait.
  SDL_sem* Semaphore() const { return semaphore_; }

 private:
  Uint32 event_;
  SDL_sem* semaphore_;
};

}  // namespace sound_device
