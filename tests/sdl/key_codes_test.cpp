// SDL's key symbols as the virtual-key codes the game dispatches on.
#include <gtest/gtest.h>

#include "game/keys.h"
#include "platform/key_codes.h"

namespace {

// Runs a table of SDL key symbols through VirtualKeyFor. Both Enter keys share one code, letters
// come out as capitals (SDLK_a, 97, becomes 65), and keys the game has no code for, keypad 8 among
// them, give kNoKey.
TEST(KeyCodes, TheFourKeysAndTheOnesAPlayerMayHitByMistake) {
  const struct {
    SDL_Keycode sdl;
    platform::KeyCode virtualKey;
  } cases[] = {
      {SDLK_RETURN, game::kKeyEnter}, {SDLK_KP_ENTER, game::kKeyEnter}, {SDLK_ESCAPE, game::kKeyEscape},
      {SDLK_UP, game::kKeyUp},        {SDLK_DOWN, game::kKeyDown},      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},                  {SDLK_0, '0'},                    {SDLK_9, '9'},
      {SDLK_SPACE, 32},               {SDLK_LEFT, 37},                  {SDLK_RIGHT, 39},
      {SDLK_F1, platform::kNoKey},    {SDLK_LSHIFT, platform::kNoKey},  {SDLK_KP_8, platform::kNoKey},
  };
  for (const auto& c : cases) {
    // Names the key in a failure, which would otherwise show only numbers.
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    EXPECT_EQ(platform::VirtualKeyFor(c.sdl), c.virtualKey);
  }
}

}  // namespace
