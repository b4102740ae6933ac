// Key events pushed into SDL's queue as the keyboard would, and the folder of cues the key tests
// play (real-time disk driver, no display) with the program started in it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "game/game.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace fixtures {

using Clock = std::chrono::steady_clock;

inline bool PushKey(SDL_Keycode key, bool repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  return SDL_PushEvent(&event) == 1;
}

inline int PendingKeys() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
}

inline void WriteCue(const fixtures::TempDir& dir, const std::string& name, double seconds) {
  fixtures::WavSpec spec;
  spec.seconds = seconds;
  ASSERT_TRUE(fixtures::WriteFile(dir / name, fixtures::Wav(spec)));
}

inline bool Same(const game::GameState& a, const game::GameState& b) {
  return a.Selected == b.Selected && a.TriesLeft == b.TriesLeft && a.Target == b.Target &&
         a.AskAgain == b.AskAgain && a.AnswerYes == b.AnswerYes;
}

// The folder of cues; StartRig starts the program in it: the welcome, then the first game with 1
// selected.
class KeysTest : public SdlFixture {
 protected:
  void SetUp() override {
    SdlFixture::SetUp();
    WriteCue(dir_, "selected.wav", 0.05);
    for (int n = 1; n <= 10; ++n) WriteCue(dir_, std::to_string(n) + ".wav", 0.3);
    WriteCue(dir_, "long.wav", 1.0);
  }
};

}  // namespace fixtures
