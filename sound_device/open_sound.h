// The open output device as the event loop's side of it (event_loop_sound.h) watches it; within
// this room only.
#pragma once

#include <cstdint>

#include "sound_device/adaptive_period.h"

namespace sound_device {

class Mixer;

// SDL's id of the device, its period as it was opened, and its mixer, which the device owns and
// which is read with the device locked.
class OpenSound {
 public:
  virtual std::uint32_t DeviceId() const = 0;
  virtual int PeriodMilliseconds() const = 0;  // rounded up
  virtual Mixer& DeviceMixer() = 0;
  // While nothing sounds and the game waits for a key, never within a chain of cues: what the
  // rule of the adaptive period needs to know (NextPeriodStep).
  virtual PeriodSigns SignsForAMove() = 0;
  // Moves the device to its longer period, as the rule called for; the id changes. Where the new
  // device cannot be opened, it says so on standard error and keeps its period for good.
  virtual void MoveToLongerPeriod() = 0;

 protected:
  ~OpenSound() = default;
};

}  // namespace sound_device
