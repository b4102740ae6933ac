// The window's own icon, which X11 window managers show (_NET_WM_ICON) where the desktop does
// not match the window to its entry. On Windows the .exe's icon resource is the window's.
#pragma once

#include <SDL.h>

namespace platform {

void SetWindowIcon(SDL_Window* window);

}  // namespace platform
