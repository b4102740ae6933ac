// What the bare SDL device costs at each period, with a callback that only writes silence: the
// floor under the game's own CPU figure, and the measurement the device period was chosen from.
// Opened as the game opens its device: at the sound server's rate, each period as long in time
// as its number of frames at 22,050 Hz; the game's own period is measured longest.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "bench/clock.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "bench/thread_stats.h"
#include "sound_device/device_rate.h"
#include "sound_device/sdl_audio.h"

namespace bench {

namespace {

std::atomic<int> g_callbacks{0};

void SDLCALL Silence(void*, Uint8* stream, int len) {
  std::memset(stream, 0, static_cast<std::size_t>(len));
  ++g_callbacks;
}

}  // namespace

int RunPeriods(BenchApp&) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "periods: SDL_InitSubSystem(SDL_INIT_AUDIO): %s\n", SDL_GetError());
    return 1;
  }
  // Frames at kDeviceRate; the game's own period last, whatever it is.
  static const int kPeriods[] = {128, 192, 256, 512, 1024, 0};
  const int rate = platform::DeviceRateFor(nullptr);
  for (int period : kPeriods) {
    const bool games = period == 0;
    const int frames = period * rate / platform::kDeviceRate;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples =
        static_cast<Uint16>(games ? platform::PeriodFramesFor(rate, SDL_GetCurrentAudioDriver()) : frames);
    want.callback = Silence;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      std::fprintf(stderr, "periods: SDL_OpenAudioDevice: %s\n", SDL_GetError());
      return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    SDL_Delay(2500);  // past the sound server's slow start
    const int callbacksBefore = g_callbacks;
    const double cpuBefore = ProcessCpuMs();
    const std::uint64_t from = Now();
    SDL_Delay(games ? 10000 : 4000);
    const double cpu = ProcessCpuMs() - cpuBefore;
    const double wall = Ms(from, Now());
    const int callbacks = g_callbacks - callbacksBefore;
    SDL_CloseAudioDevice(device);
    char figure[128], count[32];
    std::snprintf(figure, sizeof figure,
                  "Bare SDL device, %u frames at %d Hz (%.1f ms%s): CPU of the process", have.samples,
                  have.freq, 1000.0 * have.samples / have.freq, games ? ", the game's period" : "");
    std::snprintf(count, sizeof count, "%d callbacks", callbacks);
    PrintValue(figure, count, 100.0 * cpu / wall, "%", 2, "(the floor at this period)", "");
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

int RunGamePeriod(BenchApp&) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "game-period: SDL_InitSubSystem(SDL_INIT_AUDIO): %s\n", SDL_GetError());
    return 1;
  }
  const int rate = platform::DeviceRateFor(nullptr);
  std::printf("%d frames at %d Hz on %s\n", platform::PeriodFramesFor(rate, SDL_GetCurrentAudioDriver()),
              rate, SDL_GetCurrentAudioDriver());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

}  // namespace bench
