// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class Diagnostics;
class Mixer;

// The device's format. kDeviceRate is the rate the period is counted at, and the device's rate
// only where the sound server reports none of its own (sound_device/device_rate.h); the period keeps
// its length in time at any rate.
// A key's cue can sound no sooner than the next callback, so the period is as short as a busy
// machine allows: a period that passes without the game being scheduled is a dropout the player
// hears as a crackle. Chosen by measurement beside a plain SDL program on PulseAudio and PipeWire
// at a desktop's real-time priority, idle and with four cores kept busy (BENCHMARKS.md): the
// shortest period with no gaps in long cues. On SDL's pipewire driver it is the power of two at
// or below it (device_rate.h).
// On Windows, SDL's WASAPI driver takes the device's own period whatever is asked. DirectSound
// plays a ring of 8 periods and replays stale pieces of it when the game falls behind: under
// Wine, 512 frames dropped out a third as often as 256 and repeated fewer pieces.
inline constexpr int kDeviceRate = 22050;
inline constexpr int kDeviceChannels = 2;
#ifdef _WIN32
inline constexpr int kDevicePeriodFrames = 256;
#else
inline constexpr int kDevicePeriodFrames = 192;
#endif
inline constexpr int kDirectSoundPeriodFrames = 512;  // at kDeviceRate, as kDevicePeriodFrames

// The open output device as the event loop sees it: SDL's id of it, and its mixer, which the
// device owns and which is read with the device locked.
class OpenSound {
 public:
  virtual std::uint32_t DeviceId() const = 0;
  virtual Mixer& DeviceMixer() = 0;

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
std::unique_ptr<SoundRoot> CreateSdlSoundRoot(SoundRegistry& registry, std::string& why);

}  // namespace platform
