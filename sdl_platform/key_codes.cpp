// The virtual-key codes of the keys a player is likely to press; modifiers play no part.
#include "sdl_platform/key_codes.h"

namespace platform {

core::KeyCode VirtualKeyFor(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<core::KeyCode>(core::kKeyLetterA + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<core::KeyCode>(core::kKeyDigit0 + (key - SDLK_0));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return core::kKeyEnter;
    case SDLK_ESCAPE: return core::kKeyEscape;
    case SDLK_SPACE: return core::kKeySpace;
    case SDLK_LEFT: return core::kKeyLeft;
    case SDLK_UP: return core::kKeyUp;
    case SDLK_RIGHT: return core::kKeyRight;
    case SDLK_DOWN: return core::kKeyDown;
    case SDLK_BACKSPACE: return core::kKeyBackspace;
    case SDLK_TAB: return core::kKeyTab;
    default: return core::kKeyNone;
  }
}

}  // namespace platform
