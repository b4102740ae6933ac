// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
#pragma once

#include "platform/audio_link.h"
#include "platform/platform.h"

namespace platform {

// The device's format. kDeviceRate is the rate the period is counted at, and the device's rate
// only where the sound server reports none of its own (platform/device_rate.h); the period keeps
// its length in time at any rate. It is short because a key's cue can sound no sooner than the
// next callback. 192 frames (8.7 ms) was chosen by measurement on PulseAudio: a key reaches
// the sound server in 15 ms (p95) where 256 frames took 20.5 ms, and 128 frames, at 10.5 ms,
// cost the bare device a third more CPU again (3.3 % of a core against 2.0 %).
// On Windows, SDL's DirectSound driver (tried under Wine) ran dry in the middle of cues at 192
// frames and held at 256.
inline constexpr int kDeviceRate = 22050;
inline constexpr int kDeviceChannels = 2;
#ifdef _WIN32
inline constexpr int kDevicePeriodFrames = 256;
#else
inline constexpr int kDevicePeriodFrames = 192;
#endif

// Starts SDL's audio subsystem; null with the reason when it cannot.
std::unique_ptr<SoundRoot> CreateSdlSoundRoot(AudioLink& link, std::string& why);

}  // namespace platform
