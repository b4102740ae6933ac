// The one seam of the sound device for tests and measurements: what they may watch inside it, and
// the one thing the tests of the move to the longer period may change. The game never sets a
// probe (SdlPlatform::SetDeviceProbe); unset, it costs the audio callback one test.
#pragma once

#include <cstddef>

namespace sound_device {

struct Voice;

// What the device's period did, on the main thread.
enum class PeriodEvent {
  kOpened,     // a device opened at frames
  kLateSoFar,  // more late callbacks were seen, in a wait for a key
  kMoved,      // the device moved from frames to its longer period
  kClosed,     // the device at frames closed
};

class DeviceProbe {
 public:
  // Called on the audio thread with the device locked, right after samples [from, to) of
  // voice.samples went into the device stream. Must not block.
  virtual void SamplesOut(const Voice& voice, std::size_t from, std::size_t to);
  // Called on the audio thread as the mixer posts the end of a cue, its last sample just handed
  // over. Must not block.
  virtual void CueEndPosted();
  // lateCallbacks: as LateCallbacks::LateCount counts them on the stream at frames.
  virtual void Period(PeriodEvent what, int frames, int lateCallbacks);
  // Whether every device opened from now on, on any driver, starts at the short period and moves
  // once its callbacks come late, as on the Linux sound servers' drivers.
  virtual bool StartsShortOnEveryDriver() const;

 protected:
  ~DeviceProbe() = default;
};

}  // namespace sound_device
