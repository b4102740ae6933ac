// What the bare SDL device costs at each period, with a callback that only writes silence: the
// floor under the game's own CPU figure, and the measurement the device period was chosen from.
// Opened as the game opens its device: at the sound server's rate, each period as long in time
// as its number of frames at 22,050 Hz; the game's own period is measured longest. At the game's
// period it also times the gaps between callbacks, which the game's watch over a lost device
// must never take for one (sound_device/loss_rule.h). The floor section takes
// the game's period once more as the game starts SDL's audio, with the server buffer it asks for.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/clock.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "bench/thread_stats.h"
#include "sound_device/adaptive_period.h"
#include "sound_device/audio_driver.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"

namespace bench {

namespace {

constexpr Uint32 kGamesMs = 10000;  // the game's own period is measured longest

std::atomic<int> g_callbacks{0};
// Performance-counter readings, on the audio thread alone but read once the device is closed.
std::uint64_t g_opened = 0;         // as the device was unpaused
std::uint64_t g_lastCallback = 0;   // 0 before the first callback
std::uint64_t g_firstCallback = 0;  // after g_opened
std::uint64_t g_secondGap = 0;      // from the first callback to the second
std::uint64_t g_longestGap = 0;     // between any two later callbacks

void SDLCALL Silence(void*, Uint8* stream, int len) {
  std::memset(stream, 0, static_cast<std::size_t>(len));
  const std::uint64_t now = Now();
  ++g_callbacks;
  if (g_lastCallback == 0) {
    g_firstCallback = now - g_opened;
  } else if (g_secondGap == 0) {
    g_secondGap = now - g_lastCallback;
  } else if (now - g_lastCallback > g_longestGap) {
    g_longestGap = now - g_lastCallback;
  }
  g_lastCallback = now;
}

// Opens the default device at the given period and prints what the process costs over measureMs
// while it runs; for the game's period (games) also the gaps between its callbacks. False after
// saying why on standard error.
bool MeasurePeriod(int rate, int frames, Uint32 measureMs, bool games, const char* which) {
  SDL_AudioSpec want = sound_device::DeviceFormat(rate);
  want.samples = static_cast<Uint16>(frames);
  want.callback = Silence;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    std::fprintf(stderr, "periods: SDL_OpenAudioDevice: %s\n", SDL_GetError());
    return false;
  }
  g_opened = Now();
  g_lastCallback = g_firstCallback = g_secondGap = g_longestGap = 0;
  SDL_PauseAudioDevice(device, 0);
  SDL_Delay(2500);  // past the sound server's slow start
  const int callbacksBefore = g_callbacks;
  const double cpuBefore = ProcessCpuMs();
  const std::uint64_t from = Now();
  SDL_Delay(measureMs);
  const double cpu = ProcessCpuMs() - cpuBefore;
  const double wall = Ms(from, Now());
  const int callbacks = g_callbacks - callbacksBefore;
  SDL_CloseAudioDevice(device);
  char figure[160], count[32];
  std::snprintf(figure, sizeof figure, "Bare SDL device, %u frames at %d Hz (%.1f ms%s): CPU of the process",
                have.samples, have.freq, 1000.0 * have.samples / have.freq, which);
  std::snprintf(count, sizeof count, "%d callbacks", callbacks);
  PrintValue(figure, count, 100.0 * cpu / wall, "%", 2, "(the floor at this period)", "");
  if (games) {
    const double first = Ms(0, g_firstCallback), second = Ms(0, g_secondGap), longest = Ms(0, g_longestGap);
    PrintValue("Game's period: unpaused to first callback", "", first, "ms", 1, "< 5000 ms (the start bound)",
               Verdict(first < 5000));
    PrintValue("Game's period: first callback to second", "", second, "ms", 1, "< 5000 ms (the start bound)",
               Verdict(second < 5000));
    PrintValue("Game's period: longest gap between later callbacks", count, longest, "ms", 1,
               "< 1000 ms (the stall bound)", Verdict(longest < 1000));
  }
  return true;
}

}  // namespace

int RunPeriods(BenchApp&) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "periods: SDL_InitSubSystem(SDL_INIT_AUDIO): %s\n", SDL_GetError());
    return 1;
  }
  // Frames at kBaseRate; the game's own period last, whatever it is.
  static const int kPeriods[] = {128, 192, 256, 512, 1024, 0};
  const int rate = sound_device::DeviceRateFor(nullptr);
  const int gameFrames = sound_device::PeriodFramesFor(rate, SDL_GetCurrentAudioDriver());
  for (int period : kPeriods) {
    const bool games = period == 0;
    const int frames = games ? gameFrames : period * rate / sound_device::kBaseRate;
    if (!MeasurePeriod(rate, frames, games ? kGamesMs : 4000, games, games ? ", the game's period" : ""))
      return 1;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

int RunFloor(BenchApp&) {
  // SDL's audio started as the game starts it, which on SDL's pulseaudio driver asks the server
  // for a buffer of its own, at the period the game starts at and waits at until its callbacks
  // come late: the floor under the game's wait.
  const bool bufferSetBefore = std::getenv(sound_device::kServerBufferVariable) != nullptr;
  std::string why;
  if (!sound_device::StartAudioDriver(why)) {
    std::fprintf(stderr, "floor: %s\n", why.c_str());
    return 1;
  }
  const int rate = sound_device::DeviceRateFor(nullptr);
  const char* buffer = std::getenv(sound_device::kServerBufferVariable);
  const std::string which = bufferSetBefore || buffer == nullptr
                                ? std::string(", the game's period as the game starts SDL's audio")
                                : std::string(", the game's period and its ") + buffer + " ms server buffer";
  const bool measured =
      MeasurePeriod(rate, sound_device::StartPeriodFramesFor(rate, SDL_GetCurrentAudioDriver()), kGamesMs,
                    false, which.c_str());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return measured ? 0 : 1;
}

int RunGamePeriod(BenchApp&) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "game-period: SDL_InitSubSystem(SDL_INIT_AUDIO): %s\n", SDL_GetError());
    return 1;
  }
  const int rate = sound_device::DeviceRateFor(nullptr);
  const char* driver = SDL_GetCurrentAudioDriver();
  std::printf("%d frames at %d Hz on %s, starting at %d\n", sound_device::PeriodFramesFor(rate, driver), rate,
              driver, sound_device::StartPeriodFramesFor(rate, driver));
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

}  // namespace bench
