// The latency yardstick for the end-to-end tests: a minimal SDL program that plays one WAV file
// on every key press, with the game's device format and its period, taken from the sound device's
// own code so that the two cannot drift apart. Escape ends it.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "sound_device/adaptive_period.h"
#include "sound_device/device_format.h"

namespace {

constexpr int kChannels = sound_device::kDeviceChannels;

int Failed(const char* call) {
  std::fprintf(stderr, "reference_player: %s: %s\n", call, SDL_GetError());
  return 1;
}

struct SdlSession {
  ~SdlSession() { SDL_Quit(); }
};
struct WindowCloser {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct WavFreer {
  void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};
struct DeviceCloser {
  SDL_AudioDeviceID device;
  ~DeviceCloser() { SDL_CloseAudioDevice(device); }
};

// Queues the sound afresh on every key press, cutting off what still sounds; 0 on Escape.
int PlayOnEachKey(SDL_AudioDeviceID device, const void* sound, Uint32 bytes) {
  SDL_PauseAudioDevice(device, 0);
  for (;;) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 1) return Failed("SDL_WaitEvent");
    if (event.type == SDL_QUIT) return 0;
    if (event.type != SDL_KEYDOWN) continue;
    if (event.key.keysym.sym == SDLK_ESCAPE) return 0;
    SDL_ClearQueuedAudio(device);
    if (SDL_QueueAudio(device, sound, bytes) != 0) return Failed("SDL_QueueAudio");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference_player FILE.wav\n");
    return 2;
  }
  // The sound device's code is built with SDL_MAIN_HANDLED, so this main is no SDL_main: SDL is
  // told that the program is set up, as the game tells it.
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return Failed("SDL_Init");
  SdlSession session;
  // It never looks at device events; pushed from SDL's hot-plug thread they wake SDL_WaitEvent by
  // an X event to the window, which SDL 2.26 may send just as the window is destroyed on Escape
  // (BadWindow, and Xlib ends the program with status 1). Ignored, they are never pushed.
  SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);

  SDL_AudioSpec source{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(argv[1], &source, &raw, &length) == nullptr) return Failed("SDL_LoadWAV");
  std::unique_ptr<Uint8, WavFreer> wav(raw);

  // Made before the device, so that it goes after it, as the game's does. Each key that wakes
  // SDL_WaitEvent makes SDL 2.26 send a wake-up to this window on a second X connection; a window
  // destroyed at once on Escape can be gone before the X server takes that request (BadWindow,
  // and Xlib ends the program with status 1). Closing the device first gives it that time.
  std::unique_ptr<SDL_Window, WindowCloser> window(
      SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 200, 100, 0));
  if (!window) return Failed("SDL_CreateWindow");

  // At the file's own rate, which the harness makes the sound server's, as the game plays at the
  // server's: nothing is resampled, and the harness hears the file's samples unchanged.
  SDL_AudioSpec want = sound_device::DeviceFormat(source.freq);
  want.samples = static_cast<Uint16>(sound_device::PeriodFramesFor(source.freq, SDL_GetCurrentAudioDriver()));
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) return Failed("SDL_OpenAudioDevice");
  DeviceCloser closer{device};

  // The whole file, converted once to the device's format, is queued again on each key. A 16-bit
  // mono file is copied to both channels here, as the game does: SDL's converter goes through
  // floats and back at another scale, which moves loud samples by a step.
  if (source.format == AUDIO_S16SYS && source.channels == 1) {
    const Uint32 frames = length / sizeof(Sint16);
    std::unique_ptr<Sint16[]> stereo(new Sint16[static_cast<std::size_t>(frames) * kChannels]);
    for (Uint32 i = 0; i < frames; ++i) {
      Sint16 sample;
      std::memcpy(&sample, wav.get() + i * sizeof sample, sizeof sample);
      stereo[2 * i] = stereo[2 * i + 1] = sample;
    }
    return PlayOnEachKey(device, stereo.get(), frames * kChannels * sizeof(Sint16));
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, want.format, want.channels,
                        want.freq) < 0)
    return Failed("SDL_BuildAudioCVT");
  std::unique_ptr<Uint8[]> sound(
      new Uint8[static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult)]);
  SDL_memcpy(sound.get(), wav.get(), length);
  cvt.buf = sound.get();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return Failed("SDL_ConvertAudio");
  return PlayOnEachKey(device, sound.get(), cvt.needed ? static_cast<Uint32>(cvt.len_cvt) : length);
}
