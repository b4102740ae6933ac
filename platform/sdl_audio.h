// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
#pragma once

#include "platform/audio_link.h"
#include "platform/platform.h"

namespace platform {

// The device's fixed format. A key's cue can sound no sooner than the next callback, so the period
// is as short as a busy machine allows: the sound server holds about one period of the game's
// output, and a period that passes without the game being scheduled is a dropout the player
// hears as a crackle. Counted with bench/dropouts.py on PulseAudio with four cores kept busy
// (BENCHMARKS.md): 192 frames (8.7 ms) dropped out 36 times a minute, 384 frames (17.4 ms) twice
// and 512 frames once, so 384 it is, for 8.7 ms more latency than 192.
// On Windows, SDL's WASAPI driver takes the device's own period whatever is asked. DirectSound
// plays a ring of 8 periods and replays stale pieces of it when the game falls behind: under
// Wine, 512 frames dropped out a third as often as 256 and repeated fewer pieces.
inline constexpr int kDeviceRate = 22050;
inline constexpr int kDeviceChannels = 2;
#ifdef _WIN32
inline constexpr int kDevicePeriodFrames = 256;
#else
inline constexpr int kDevicePeriodFrames = 384;
#endif
inline constexpr int kDirectSoundPeriodFrames = 512;

// The period asked of the named SDL audio driver.
int DevicePeriodFrames(const char* driver);

// Starts SDL's audio subsystem; null with the reason when it cannot.
std::unique_ptr<SoundRoot> CreateSdlSoundRoot(AudioLink& link, std::string& why);

}  // namespace platform
