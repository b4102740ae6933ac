// When the device's callbacks came, as the watches over it need to know: the latest (how long a
// sounding cue has waited), whether the fresh stream has settled, and whether they come late
// (the adaptive period). Called on the audio thread, read on the main thread, under the device
// lock.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "sound_device/adaptive_period.h"

namespace sound_device {

class CallbackTimes {
 public:
  // A callback now.
  void Called();
  // The device was opened anew, its callbacks due every periodUs and not yet running.
  void NewStream(std::int64_t periodUs);
  // SDL_GetTicks64() at the latest callback; 0 before the first.
  Uint64 LastAt() const { return lastAt_; }
  // Whether the device has called back twice since it opened. A fresh stream may take its first
  // period at once and its second only after the sound server has settled.
  bool Settled() const { return callbacks_ >= 2; }
  const LateCallbacks& Late() const { return late_; }

 private:
  Uint64 lastAt_ = 0;
  int callbacks_ = 0;  // counted up to two
  LateCallbacks late_;
};

}  // namespace sound_device
