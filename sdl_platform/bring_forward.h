// The window brought to the front with the keyboard focus, when another start of the game asks.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// token: the asking start's activation token, empty when its launcher gave none. On X11 the
// window manager is asked to activate the window (_NET_ACTIVE_WINDOW) at the time the token
// carries, or at the server's present time, which is after the player's own start of it; with
// no window manager the window takes the focus itself. Elsewhere SDL raises it.
void BringForward(SDL_Window* window, const std::string& token);

}  // namespace platform
