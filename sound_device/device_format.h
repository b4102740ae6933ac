// The format and period the sound device is opened with, in one place: the device itself, the
// loader's tests and the fuzz target all take them from here.
#pragma once

#include <SDL.h>

namespace sound_device {

// kBaseRate is the rate the periods are counted at, and the device's rate only where the sound
// server reports none of its own (device_rate.h); a period keeps its length in time at any rate.
inline constexpr int kBaseRate = 22050;
inline constexpr int kDeviceChannels = 2;

// The rates the device is opened at: SDL_AUDIO_FREQUENCY and a server's own rate outside them
// are not taken.
inline constexpr int kLowestDeviceRate = 8000;
inline constexpr int kHighestDeviceRate = 192000;

// A key's cue can sound no sooner than the next callback, so the period is as short as a busy
// machine allows: the sound server holds about one period of the game's output, and a period
// that passes without the game being scheduled is a dropout the player hears as a crackle.
// On the Linux sound servers the device opens at kShortPeriodFrames, quick on an idle machine,
// and moves for the rest of the session to kDevicePeriodFrames, between cues, once its callbacks
// come late (late_callbacks.h): no single period was both quick and free of gaps with four cores
// busy (BENCHMARKS.md, "The adaptive period", and "Dropouts, and the period they set" for how
// kDevicePeriodFrames was found).
// On Windows, SDL's WASAPI driver takes the device's own period whatever is asked. DirectSound
// plays a ring of 8 periods and replays stale pieces of it when the game falls behind: under
// Wine, a longer period there dropped out less often and repeated fewer pieces. Both keep one
// period.
#ifdef _WIN32
inline constexpr int kDevicePeriodFrames = 256;
#else
inline constexpr int kDevicePeriodFrames = 384;
#endif
inline constexpr int kShortPeriodFrames = 192;        // at kBaseRate, as kDevicePeriodFrames
inline constexpr int kDirectSoundPeriodFrames = 512;  // at kBaseRate, as kDevicePeriodFrames

static_assert(kShortPeriodFrames < kDevicePeriodFrames,
              "the device moves from the short period to the long one");
static_assert(kDirectSoundPeriodFrames > kDevicePeriodFrames,
              "DirectSound's ring replays stale pieces at a period as short as the other drivers'");
// SDL_AudioSpec counts a period in 16 bits, at whatever rate the device opens.
static_assert(static_cast<long long>(kDirectSoundPeriodFrames) * kHighestDeviceRate / kBaseRate <= 0xFFFF &&
                  static_cast<long long>(kDevicePeriodFrames) * kHighestDeviceRate / kBaseRate <= 0xFFFF,
              "a period at the highest rate must fit SDL_AudioSpec::samples");

// The device's format at that rate: 16-bit samples in the machine's order, kDeviceChannels of
// them a frame; the period (samples) and the callback are the opener's.
inline SDL_AudioSpec DeviceFormat(int rate) {
  SDL_AudioSpec format{};
  format.freq = rate;
  format.format = AUDIO_S16SYS;
  format.channels = kDeviceChannels;
  return format;
}

}  // namespace sound_device
