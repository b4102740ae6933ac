// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
#pragma once

#include "platform/audio_link.h"
#include "platform/platform.h"

namespace platform {

// The device's fixed format. The period is short because a key's cue can sound no sooner than
// the next callback.
inline constexpr int kDeviceRate = 22050;
inline constexpr int kDeviceChannels = 2;
inline constexpr int kDevicePeriodFrames = 256;

// Starts SDL's audio subsystem; null with the reason when it cannot.
std::unique_ptr<SoundRoot> CreateSdlSoundRoot(AudioLink& link, std::string& why);

}  // namespace platform
