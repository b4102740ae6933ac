// The real SDL platform, with key-downs pushed into SDL's queue one at a time whenever the game
// idles and no cue sounds; Escape once the script is done.
#pragma once

#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/observed_platform.h"

namespace fixtures {

class IdleKeysPlatform final : public support::ObservedPlatform {
 public:
  IdleKeysPlatform(platform::Platform& real, std::vector<SDL_Keycode> script)
      : ObservedPlatform(real), keys_(script.begin(), script.end()) {}

  bool WaitForInput(platform::EventSink& sink, std::string& why) override {
    while (CueSounding())
      if (!ProcessEvents(sink, why)) return false;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    if (keys_.empty()) {
      scriptDone = true;
      key.key.keysym.sym = SDLK_ESCAPE;
    } else {
      key.key.keysym.sym = keys_.front();
      keys_.pop_front();
    }
    if (SDL_PushEvent(&key) != 1) {
      why = std::string("SDL_PushEvent: ") + SDL_GetError();
      return false;
    }
    return ObservedPlatform::WaitForInput(sink, why);
  }

  bool scriptDone = false;  // Escape was pushed because the script had no keys left

 private:
  std::deque<SDL_Keycode> keys_;
};

}  // namespace fixtures
