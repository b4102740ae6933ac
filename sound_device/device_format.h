// The format the sound device is opened with, in one place: the device itself, the loader's
// tests and the fuzz target all take it from here; its period is adaptive_period.h's.
#pragma once

#include <SDL.h>

namespace sound_device {

// kBaseRate is the rate the periods are counted at (adaptive_period.h), and the device's rate
// only where the sound server reports none of its own (device_rate.h); a period keeps its length
// in time at any rate.
inline constexpr int kBaseRate = 22050;
inline constexpr int kDeviceChannels = 2;

// The rates the device is opened at: SDL_AUDIO_FREQUENCY and a server's own rate outside them
// are not taken.
inline constexpr int kLowestDeviceRate = 8000;
inline constexpr int kHighestDeviceRate = 192000;

// Under Wine a fresh stream's clock runs from the moment the device opens, but PulseAudio may
// start to play it only later, and Wine's PulseAudio driver keeps only the latest stretch of what
// it was handed meanwhile: through DirectSound and WASAPI alike the callbacks run on time and the
// rest is dropped unheard. The welcome starts as the device opens, so its start could be lost,
// and on a sink slow to wake a start-up of short cues was. A fresh device plays this much silence
// first (Mixer), chosen from the delays traced through both drivers (BENCHMARKS.md, "400 ms of
// silence as a fresh device opens on Windows"). SDL's Linux drivers wait for the server to take a new stream
// instead, so nothing is lost there.
#ifdef _WIN32
inline constexpr int kFreshDeviceSilenceMs = 400;
#else
inline constexpr int kFreshDeviceSilenceMs = 0;
#endif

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
