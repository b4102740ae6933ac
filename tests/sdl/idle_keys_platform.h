// The real SDL platform, with key-downs pushed into SDL's queue one at a time whenever the game
// idles and no cue sounds; Escape once the script is done.
#pragma once

#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/sdl_platform.h"

namespace sdltest {

class IdleKeysPlatform final : public platform::Platform {
 public:
  IdleKeysPlatform(platform::SdlPlatform& real, std::vector<SDL_Keycode> keys)
      : real_(real), keys_(keys.begin(), keys.end()) {}

  std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowSpec& spec,
                                                     std::string& why) override {
    return real_.CreateMainWindow(spec, why);
  }
  std::unique_ptr<platform::SoundRoot> CreateSoundRoot(std::string& why) override {
    return real_.CreateSoundRoot(why);
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
    real_.ShowMessage(title, text);
  }
  bool ProcessEvents(platform::EventSink& sink, std::string& why) override {
    return real_.ProcessEvents(sink, why);
  }
  bool WaitForInput(platform::EventSink& sink, std::string& why) override {
    while (real_.CueSounding())
      if (!real_.ProcessEvents(sink, why)) return false;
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
    return real_.WaitForInput(sink, why);
  }

  std::vector<std::string> messages;
  bool scriptDone = false;  // Escape was pushed because the script had no keys left

 private:
  platform::SdlPlatform& real_;
  std::deque<SDL_Keycode> keys_;
};

}  // namespace sdltest
