// hollenby_plain FRAMES CUE [FIRST]: the plain SDL program the game is measured against. It opens
// the default device at the sound server's rate with a period of FRAMES frames (at that rate),
// 16-bit stereo, and its callback copies CUE from its start after every key-down in its focused
// window; FIRST, when given, plays once as it starts (a long tone, for counting gaps).
// Prints "ready" once it has the keyboard focus; runs until killed or Escape.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/key_loop.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "hollenby_plain: %s: %s\n", what, SDL_GetError());
  return 1;
}

// One cue at a time from its start, as the game plays them.
struct Playback {
  std::vector<Uint8> cue;
  std::vector<Uint8> first;
  const std::vector<Uint8>* current = nullptr;
  std::size_t position = 0;
};

void SDLCALL Fill(void* userdata, Uint8* stream, int len) {
  auto& playback = *static_cast<Playback*>(userdata);
  std::memset(stream, 0, static_cast<std::size_t>(len));
  if (playback.current == nullptr) return;
  const std::size_t left = playback.current->size() - playback.position;
  const std::size_t count = left < static_cast<std::size_t>(len) ? left : static_cast<std::size_t>(len);
  std::memcpy(stream, playback.current->data() + playback.position, count);
  playback.position += count;
  if (playback.position >= playback.current->size()) playback.current = nullptr;
}

// The file converted to the device's format whole; false with SDL's error.
bool Load(const char* path, const SDL_AudioSpec& device, std::vector<Uint8>& out) {
  SDL_AudioSpec source{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path, &source, &raw, &length) == nullptr) return false;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, device.format, device.channels,
                        device.freq) < 0) {
    SDL_FreeWAV(raw);
    return false;
  }
  out.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult), 0);
  std::memcpy(out.data(), raw, length);
  SDL_FreeWAV(raw);
  cvt.buf = out.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
  out.resize(cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: hollenby_plain FRAMES CUE [FIRST]\n");
    return 2;
  }
  SDL_SetMainReady();  // main is this program's own, not SDL's entry point, on Windows too
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return Fail("SDL_Init");
  SDL_Window* window =
      SDL_CreateWindow("Hollenby plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 312, 213, 0);
  if (window == nullptr) return Fail("SDL_CreateWindow");

  SDL_AudioSpec want{};
  char* name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &want, 0) != 0) want.freq = 48000;
  SDL_free(name);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::atoi(argv[1]));
  want.callback = Fill;
  Playback playback;
  want.userdata = &playback;
  if (!Load(argv[2], want, playback.cue)) return Fail(argv[2]);
  if (argc == 4 && !Load(argv[3], want, playback.first)) return Fail(argv[3]);
  if (!playback.first.empty()) playback.current = &playback.first;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) return Fail("SDL_OpenAudioDevice");
  SDL_PauseAudioDevice(device, 0);

  bench::RunKeyLoop(window, [&] {
    SDL_LockAudioDevice(device);
    playback.current = &playback.cue;
    playback.position = 0;
    SDL_UnlockAudioDevice(device);
  });
  SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
