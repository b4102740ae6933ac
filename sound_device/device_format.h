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
// On Windows, SDL's WASAPI driver hands the device the device's own period (10 ms under Wine)
// whatever is asked, but calls the game back at the period asked, through a buffer of its own
// in between: a period asked beyond the device's adds to the wait (BENCHMARKS.md, Windows). DirectSound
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

// Under Wine a fresh stream's clock runs from the moment the device opens, but PulseAudio may
// start to play it only later (13 to 246 ms in traced runs), and Wine's PulseAudio driver keeps
// only the last 80 ms of what it was handed meanwhile: through DirectSound and WASAPI alike the
// callbacks run on time and the rest is dropped unheard. The welcome starts as the device opens,
// so its start could be lost, and on a sink slow to wake a start-up of short cues was. A fresh
// device plays this much silence first (Mixer): there, 200 ms was enough through DirectSound,
// not always through WASAPI (BENCHMARKS.md, Windows). SDL's Linux drivers wait for the server
// to take a new stream instead, so nothing is lost there.
#ifdef _WIN32
inline constexpr int kFreshDeviceSilenceMs = 400;
#else
inline constexpr int kFreshDeviceSilenceMs = 0;
#endif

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
