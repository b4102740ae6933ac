// hollenby_alt spawn PLAYER CUE | hollenby_alt mixer CHUNK CUE: what a developer might use instead
// of the game's own mixer, answering every key-down in a focused SDL window by playing CUE, either
// by spawning a player program per cue (paplay, pw-play) or through SDL_mixer's Mix_PlayChannel
// with a device chunk of CHUNK frames.
// Prints "ready" once it has the keyboard focus; runs until killed or Escape.
#include <SDL.h>
#include <spawn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/key_loop.h"

#ifdef HOLLENBY_HAVE_MIXER
#include <SDL_mixer.h>
#endif

extern char** environ;

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "hollenby_alt: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool spawn = mode == "spawn" && argc == 4;
  const bool mixer = mode == "mixer" && argc == 4;
  if (!spawn && !mixer) {
    std::fprintf(stderr, "usage: hollenby_alt spawn PLAYER CUE | hollenby_alt mixer CHUNK CUE\n");
    return 2;
  }
  const char* cue = argv[argc - 1];
  std::signal(SIGCHLD, SIG_IGN);  // spawned players are reaped by the kernel

  if (SDL_Init(SDL_INIT_VIDEO | (mixer ? SDL_INIT_AUDIO : 0)) != 0) return Fail("SDL_Init");
  SDL_Window* window =
      SDL_CreateWindow("Hollenby alt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 312, 213, 0);
  if (window == nullptr) return Fail("SDL_CreateWindow");

#ifdef HOLLENBY_HAVE_MIXER
  Mix_Chunk* chunk = nullptr;
  if (mixer) {
    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, std::atoi(argv[2])) != 0) return Fail("Mix_OpenAudio");
    chunk = Mix_LoadWAV(cue);
    if (chunk == nullptr) return Fail("Mix_LoadWAV");
  }
#else
  if (mixer) {
    std::fprintf(stderr, "hollenby_alt: built without SDL_mixer\n");
    return 1;
  }
#endif

  bench::RunKeyLoop(window, [&] {
    if (spawn) {
      char* args[] = {argv[2], const_cast<char*>(cue), nullptr};
      pid_t child = 0;
      if (posix_spawnp(&child, argv[2], nullptr, nullptr, args, environ) != 0)
        std::fprintf(stderr, "hollenby_alt: cannot spawn %s\n", argv[2]);
    }
#ifdef HOLLENBY_HAVE_MIXER
    if (mixer && Mix_PlayChannel(0, chunk, 0) < 0)
      std::fprintf(stderr, "Mix_PlayChannel: %s\n", Mix_GetError());
#endif
  });
#ifdef HOLLENBY_HAVE_MIXER
  if (mixer) {
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
  }
#endif
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
