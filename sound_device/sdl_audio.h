// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sound_device {

class Diagnostics;
class Mixer;

// The open output device as the event loop sees it: SDL's id of it, its period as it was
// opened, and its mixer, which the device owns and which is read with the device locked.
class OpenSound {
 public:
  virtual std::uint32_t DeviceId() const = 0;
  virtual int PeriodMilliseconds() const = 0;  // rounded up
  virtual Mixer& DeviceMixer() = 0;
  // For the event loop while nothing sounds and the game waits for a key, never within a chain
  // of cues: moves the device to its longer period if its callbacks have come late. The id may
  // change. Returns in how many milliseconds to call again, a cue's end being still on its way
  // out, or -1 when not before the next cue.
  virtual int MoveBetweenCues() = 0;

 protected:
  ~OpenSound() = default;
};

// What the sound devices need of the platform. A device registers itself with one call once it
// is open, and takes itself back as it closes; the event loop watches the device registered last.
class SoundRegistry {
 public:
  virtual void SoundOpened(OpenSound& sound) = 0;
  virtual void SoundClosed(const OpenSound& sound) = 0;
  // The SDL event a device's mixer posts when a cue's last sample is out.
  virtual std::uint32_t CueEndedEvent() const = 0;
  // Handed to each device's mixer; null but in tests and measurements.
  virtual Diagnostics* DiagnosticsOrNull() const = 0;

 protected:
  ~SoundRegistry() = default;
};

// Starts SDL's audio subsystem; null with the reason when it cannot.
std::unique_ptr<platform::SoundRoot> CreateSdlSoundRoot(SoundRegistry& registry, std::string& why);

}  // namespace sound_device
