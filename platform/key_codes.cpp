// The virtual-key codes of the keys a player is likely to press; modifiers play no part.
#include "platform/key_codes.h"

namespace platform {

KeyCode VirtualKeyFor(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>('0' + (key - SDLK_0));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return kNoKey;
  }
}

}  // namespace platform
