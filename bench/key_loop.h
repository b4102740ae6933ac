// The event loop of the benchmarks' stand-alone players: takes the keyboard focus, prints
// "ready" once it has it, and calls onKey for every key-down that is no auto-repeat, until
// Escape or the window's close.
#pragma once

#include <SDL.h>

#include <cstdio>

namespace bench {

template <typename OnKey>
void RunKeyLoop(SDL_Window* window, OnKey onKey) {
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  bool announced = false;
  for (;;) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) == 0) {
      if (!announced && SDL_GetKeyboardFocus() == window) {
        std::printf("ready\n");
        std::fflush(stdout);
        announced = true;
      }
      continue;
    }
    if (event.type == SDL_QUIT) return;
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) continue;
    if (event.key.keysym.sym == SDLK_ESCAPE) return;
    onKey();
  }
}

}  // namespace bench
