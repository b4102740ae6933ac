// SDL's key symbols as the virtual-key codes the game dispatches on.
#include <gtest/gtest.h>

#include "core/keys.h"
#include "sdl_platform/key_codes.h"

namespace {

// Both Enter keys share one code, and SDL's lowercase letter symbols become uppercase codes.
// Keypad 8 must give kKeyNone, so it doesn't act as Up.
TEST(KeyCodes, TheFourKeysAndTheOnesAPlayerMayHitByMistake) {
  const struct {
    SDL_Keycode sdl;
    core::KeyCode virtualKey;
  } cases[] = {
      {SDLK_RETURN, core::kKeyEnter},
      {SDLK_KP_ENTER, core::kKeyEnter},
      {SDLK_ESCAPE, core::kKeyEscape},
      {SDLK_UP, core::kKeyUp},
      {SDLK_DOWN, core::kKeyDown},
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_SPACE, 32},
      {SDLK_LEFT, 37},
      {SDLK_RIGHT, 39},
      {SDLK_F1, core::kKeyNone},
      {SDLK_LSHIFT, core::kKeyNone},
      {SDLK_KP_8, core::kKeyNone},
  };
  for (const auto& c : cases) {
    // Names the SDL key in a failure, since the compared codes alone don't show which row broke.
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    EXPECT_EQ(platform::VirtualKeyFor(c.sdl), c.virtualKey);
  }
}

}  // namespace
