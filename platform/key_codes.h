// Turns SDL's key symbols into the Windows virtual-key codes the game dispatches on.
#pragma once

#include <SDL.h>

#include "platform/platform.h"

namespace platform {

inline constexpr KeyCode kNoKey = 0;  // a key the game has no code for; it ignores it

KeyCode VirtualKeyFor(SDL_Keycode key);

}  // namespace platform
