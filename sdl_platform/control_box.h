// Takes the system menu off a window where the windowing system has one, so that its title bar
// shows the caption and no minimise, maximise or close buttons.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// Does nothing where there is no native system menu to take away (X11, SDL's dummy video).
[[nodiscard]] bool RemoveControlBox(SDL_Window* window, std::string& why);

}  // namespace platform
