// Keys through the real SDL event queue: a flood during a waited cue is dropped whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/program_end.h"
#include "tests/sdl_platform/key_events.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

using fixtures::Clock;
using fixtures::KeysTest;
using fixtures::PendingKeys;
using fixtures::PushKey;

TEST_F(KeysTest, TenThousandKeysDuringAWaitedCueAreAllDropped) {
  fixtures::Rig& rig = StartRig();
  const support::ObservedPlatform& seen = rig.Observed();
  const game::GameState before = rig.Form().State();
  const std::size_t cuesBefore = seen.cuesStarted.size();

  constexpr int kKeys = 10000;
  int pushed = 0;
  std::thread flood([&] {
    const auto bound = Clock::now() + std::chrono::seconds(5);
    while (!seen.waitingForCue && Clock::now() < bound) std::this_thread::yield();
    const SDL_Keycode keys[] = {SDLK_UP, SDLK_DOWN, SDLK_RETURN, SDLK_a, SDLK_SPACE};
    for (int i = 0; i < kKeys; ++i) pushed += PushKey(keys[i % 5], i % 7 != 0) ? 1 : 0;
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  const auto start = Clock::now();
  rig.Form().PlayCue("long.wav", 0, true);
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  flood.join();

  EXPECT_EQ(pushed, kKeys);
  EXPECT_EQ(seen.keys, kKeys);
  EXPECT_EQ(seen.keysWhileWaiting, kKeys);
  EXPECT_TRUE(fixtures::Same(rig.Form().State(), before));
  EXPECT_EQ(seen.cuesStarted.size(), cuesBefore + 1);  // the long cue only: no key played a number
  EXPECT_EQ(PendingKeys(), 0);                         // consumed, not deferred
  EXPECT_GT(waited, 0.9);                              // the keys did not cut the cue short
  // Every key was handled at the same depth, give or take a frame: nothing nests.
  EXPECT_LT(seen.highestKeyFrame - seen.lowestKeyFrame, 512u);
  std::printf("flood: %d keys during a %.2f s waited cue, handled within %zu bytes of stack\n", seen.keys,
              waited, static_cast<std::size_t>(seen.highestKeyFrame - seen.lowestKeyFrame));
}

// The window manager's close button, while the game idles: the shell ends the program as
// Escape does, with status 0 and no report.
TEST_F(KeysTest, ClosingTheWindowWhileIdleEndsTheProgramAsEscapeDoes) {
  fixtures::Rig& rig = StartRig();
  SDL_Event close{};
  close.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  std::string why;
  try {
    (void)rig.Observed().WaitForInput(rig.Form(), why);
    ADD_FAILURE() << "the program went on after its window was closed: " << why;
  } catch (const core::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.report, "");
  }
  EXPECT_EQ(rig.Observed().closes, 1);
}

}  // namespace
