// Finding the sound server's rate through SDL, which asks PipeWire, PulseAudio, WASAPI and
// DirectSound for their device's own format.
#include "sound_device/device_rate.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sound_device {

namespace {

bool InRange(long rate) { return rate >= kLowestDeviceRate && rate <= kHighestDeviceRate; }

// The whole text must be the number: "48k" or "48000x" is not a rate.
int PlayersRate() {
  const char* text = SDL_getenv("SDL_AUDIO_FREQUENCY");
  if (text == nullptr || *text == '\0') return 0;
  errno = 0;
  char* end = nullptr;
  const long rate = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && InRange(rate) ? static_cast<int>(rate) : 0;
}

int ReportedRate(const char* deviceName) {
  SDL_AudioSpec spec{};
  if (deviceName == nullptr || *deviceName == '\0') {
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return 0;
    SDL_free(name);
    return InRange(spec.freq) ? spec.freq : 0;
  }
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr && std::strcmp(name, deviceName) == 0 && SDL_GetAudioDeviceSpec(i, 0, &spec) == 0)
      return InRange(spec.freq) ? spec.freq : 0;
  }
  return 0;
}

bool Is(const char* driver, const char* name) { return driver != nullptr && std::strcmp(driver, name) == 0; }

int OnTheDriversGrid(int frames, const char* driver) {
  if (!Is(driver, "pipewire")) return frames;
  int power = 1;
  while (power * 2 <= frames) power *= 2;
  return power;
}

}  // namespace

int DeviceRateFor(const char* deviceName) {
  if (const int rate = PlayersRate(); rate != 0) return rate;
  if (const int rate = ReportedRate(deviceName); rate != 0) return rate;
  return kBaseRate;
}

int PeriodFramesAt(int rate, int framesAtBaseRate) {
  const long long scaled = static_cast<long long>(framesAtBaseRate) * rate;
  return static_cast<int>((scaled + kBaseRate / 2) / kBaseRate);
}

int PeriodFramesFor(int rate, const char* driver) {
  return OnTheDriversGrid(
      PeriodFramesAt(rate, Is(driver, "directsound") ? kDirectSoundPeriodFrames : kDevicePeriodFrames),
      driver);
}

int StartPeriodFramesFor(int rate, const char* driver) {
  if (!Is(driver, "pulseaudio") && !Is(driver, "pipewire")) return PeriodFramesFor(rate, driver);
  return OnTheDriversGrid(PeriodFramesAt(rate, kShortPeriodFrames), driver);
}

}  // namespace sound_device
