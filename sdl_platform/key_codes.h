// Turns SDL's key symbols into the Windows virtual-key codes the game dispatches on.
#pragma once

#include <SDL.h>

#include "core/keys.h"

namespace platform {

// core::kKeyNone for a key that has no code.
core::KeyCode VirtualKeyFor(SDL_Keycode key);

}  // namespace platform
