// The open output device as the event loop's side of it (event_loop_sound.h) watches it; within
// this room only.
#pragma once

#include <cstdint>

namespace sound_device {

class Mixer;

// SDL's id of the device, its period as it was opened, and its mixer, which the device owns and
// which is read with the device locked.
class OpenSound {
 public:
  virtual std::uint32_t DeviceId() const = 0;
  virtual int PeriodMilliseconds() const = 0;  // rounded up
  virtual Mixer& DeviceMixer() = 0;
  // While nothing sounds and the game waits for a key, never within a chain of cues: moves the
  // device to its longer period if its callbacks have come late. The id may change. Returns in
  // how many milliseconds to call again, a cue's end being still on its way out, or -1 when not
  // before the next cue.
  virtual int MoveBetweenCues() = 0;

 protected:
  ~OpenSound() = default;
};

}  // namespace sound_device
