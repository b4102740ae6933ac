// Keys through the real SDL event queue: a flood during a waited cue is dropped whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sdl_audio.h"
#include "tests/robust/cue_fixtures.h"
#include "tests/robust/key_events.h"
#include "tests/robust/sdl_rig.h"
#include "tests/robust/test_support.h"

namespace {

using fixtures::Clock;
using fixtures::KeysTest;
using fixtures::PendingKeys;
using fixtures::PushKey;

TEST_F(KeysTest, TenThousandKeysDuringAWaitedCueAreAllDropped) {
  fixtures::WorkingDirectory cwd(dir_.path());
  fixtures::Rig rig;
  rig.Start();
  rig.game().StartGame();
  const game::GameState before = rig.game().State();
  const std::size_t cuesBefore = rig.cuesStarted.size();

  constexpr int kKeys = 10000;
  int pushed = 0;
  std::thread flood([&] {
    const auto bound = Clock::now() + std::chrono::seconds(5);
    while (!rig.inWaitedCue && Clock::now() < bound) std::this_thread::yield();
    const SDL_Keycode keys[] = {SDLK_UP, SDLK_DOWN, SDLK_RETURN, SDLK_a, SDLK_SPACE};
    for (int i = 0; i < kKeys; ++i) pushed += PushKey(keys[i % 5], i % 7 != 0) ? 1 : 0;
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  const auto start = Clock::now();
  rig.PlayCue("long.wav", 0, true);
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  flood.join();

  EXPECT_EQ(pushed, kKeys);
  EXPECT_EQ(rig.keys, kKeys);
  EXPECT_EQ(rig.keysWhilePlaying, kKeys);
  EXPECT_TRUE(fixtures::Same(rig.game().State(), before));
  EXPECT_EQ(rig.cuesStarted.size(), cuesBefore + 1);  // the long cue only: no key played a number
  EXPECT_EQ(PendingKeys(), 0);                       // consumed, not deferred
  EXPECT_GT(waited, 0.9);                            // the keys did not cut the cue short
  // Every key was handled at the same depth, give or take a frame: nothing nests.
  EXPECT_LT(rig.highestKeyFrame - rig.lowestKeyFrame, 512u);
  std::printf("flood: %d keys during a %.2f s waited cue, handled within %zu bytes of stack\n", rig.keys,
              waited, static_cast<std::size_t>(rig.highestKeyFrame - rig.lowestKeyFrame));
}

}  // namespace
