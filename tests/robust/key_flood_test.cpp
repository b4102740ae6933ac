// Keys through the real SDL event queue: a flood during a waited cue is dropped whole, and
// 50 Hz auto-repeat during a game is kept up with, each number's cue started promptly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sdl_audio.h"
#include "tests/robust/cue_fixtures.h"
#include "tests/robust/sdl_rig.h"
#include "tests/robust/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PushKey(SDL_Keycode key, bool repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  return SDL_PushEvent(&event) == 1;
}

int PendingKeys() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
}

void WriteCue(const fixtures::TempDir& dir, const std::string& name, double seconds) {
  fixtures::WavSpec spec;
  spec.seconds = seconds;
  ASSERT_TRUE(fixtures::WriteFile(dir / name, fixtures::Wav(spec)));
}

bool Same(const game::GameState& a, const game::GameState& b) {
  return a.Selected == b.Selected && a.TriesLeft == b.TriesLeft && a.Target == b.Target &&
         a.AskAgain == b.AskAgain && a.AnswerYes == b.AnswerYes;
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::UseHeadlessSdl(dir_ / "out.raw", -1);  // the disk driver at the pace of a real device
    WriteCue(dir_, "selected.wav", 0.05);
    for (int n = 1; n <= 10; ++n) WriteCue(dir_, std::to_string(n) + ".wav", 0.3);
    WriteCue(dir_, "long.wav", 1.0);
  }
  fixtures::TempDir dir_;
};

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
  EXPECT_TRUE(Same(rig.game().State(), before));
  EXPECT_EQ(rig.cuesStarted.size(), cuesBefore + 1);  // the long cue only: no key played a number
  EXPECT_EQ(PendingKeys(), 0);                       // consumed, not deferred
  EXPECT_GT(waited, 0.9);                            // the keys did not cut the cue short
  // Every key was handled at the same depth, give or take a frame: nothing nests.
  EXPECT_LT(rig.highestKeyFrame - rig.lowestKeyFrame, 512u);
  std::printf("flood: %d keys during a %.2f s waited cue, handled within %zu bytes of stack\n", rig.keys,
              waited, static_cast<std::size_t>(rig.highestKeyFrame - rig.lowestKeyFrame));
}

TEST_F(KeysTest, AutoRepeatAtFiftyHertzForTenSecondsKeepsUp) {
  fixtures::WorkingDirectory cwd(dir_.path());
  fixtures::Rig rig;
  rig.Start();
  rig.game().StartGame();
  rig.cueStartTimes.clear();

  // Up held for 12 repeats, then Down for 12, and so on: 500 keys, one every 20 ms.
  constexpr int kKeys = 500;
  constexpr int kHold = 12;
  std::vector<std::uint64_t> pushedAt(kKeys, 0);
  std::atomic<bool> done{false};
  std::thread repeat([&] {
    const auto start = Clock::now();
    for (int k = 0; k < kKeys; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * k));
      pushedAt[static_cast<std::size_t>(k)] = SDL_GetPerformanceCounter();
      PushKey((k / kHold) % 2 == 0 ? SDLK_UP : SDLK_DOWN, k % kHold != 0);
    }
    done = true;
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  std::string why;
  const auto bound = Clock::now() + std::chrono::seconds(20);
  while ((!done || rig.cueStartTimes.size() < kKeys) && Clock::now() < bound) {
    // The idle loop's turn; the dummy video driver polls, so it returns within milliseconds.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    if (done) SDL_PushEvent(&wake);
    ASSERT_TRUE(rig.platform().WaitForInput(rig, why)) << why;
  }
  repeat.join();

  ASSERT_EQ(rig.cueStartTimes.size(), static_cast<std::size_t>(kKeys));
  // The numbers the keys select, starting from 1 and held between 1 and 10.
  int selected = 1;
  for (int k = 0; k < kKeys; ++k) {
    selected = std::clamp(selected + ((k / kHold) % 2 == 0 ? 1 : -1), 1, 10);
    ASSERT_EQ(rig.cuesStarted[rig.cuesStarted.size() - kKeys + static_cast<std::size_t>(k)],
              std::to_string(selected) + ".wav")
        << k;
  }
  EXPECT_EQ(rig.game().State().Selected, selected);
  const double period = static_cast<double>(platform::kDevicePeriodFrames) / platform::kDeviceRate;
  double worst = 0;
  double total = 0;
  for (int k = 0; k < kKeys; ++k) {
    const auto index = static_cast<std::size_t>(k);
    const double latency = static_cast<double>(rig.cueStartTimes[index] - pushedAt[index]) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    worst = std::max(worst, latency);
    total += latency;
  }
  std::printf("repeat: %d keys at 50 Hz; key to cue started: mean %.2f ms, worst %.2f ms (period %.2f ms)\n",
              kKeys, 1000 * total / kKeys, 1000 * worst, 1000 * period);
  EXPECT_LE(worst, period);
  EXPECT_EQ(PendingKeys(), 0);
}

}  // namespace
