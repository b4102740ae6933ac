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
  // Zero means no usable rate and cannot clash with a real one, since the range starts at
  // kLowestDeviceRate. A number too big for long sets errno and is dropped.
  return errno == 0 && *end == '\0' && InRange(rate) ? static_cast<int>(rate) : 0;
}

int ReportedRate(const char* deviceName) {
  SDL_AudioSpec spec{};
  if (deviceName == nullptr || *deviceName == '\0') {
    char* name = nullptr;
    // SDL allocates the name it hands back, so it is freed although only the rate is wanted.
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return 0;
    SDL_free(name);
    return InRange(spec.freq) ? spec.freq : 0;
  }
  // SDL returns -1 when it cannot list the devices; the loop then makes no pass and the result is
  // 0.
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr && std::strcmp(name, deviceName) == 0 && SDL_GetAudioDeviceSpec(i, 0, &spec) == 0)
      return InRange(spec.freq) ? spec.freq : 0;
  }
  return 0;
}

}  // namespace

int DeviceRateFor(const char* deviceName) {
  if (const int rate = PlayersRate(); rate != 0) return rate;
  if (const int rate = ReportedRate(deviceName); rate != 0) return rate;
  return kBaseRate;
}

}  // namespace sound_device
