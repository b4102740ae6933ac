// 50 Hz auto-repeat through the real SDL event queue during a game: every key is handled and
// its number's cue started within the key handler's budget. Run alone: it measures time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/sdl_platform/key_events.h"
#include "tests/support/sdl_rig.h"

namespace {

using fixtures::Clock;
using fixtures::KeysTest;
using fixtures::PendingKeys;
using fixtures::PushKey;
using std::chrono::milliseconds;
using Seconds = std::chrono::duration<double>;

// A held key repeats this often.
constexpr milliseconds kRepeat{20};
// What a key may cost from the event queue to its cue started: the device period and the sound
// server come on top of it before the player hears anything, so the handler's share is kept to
// a small part of the whole key-to-sound goal, with room for the wake of the dummy video
// driver, which polls.
constexpr milliseconds kHandlerBudget{5};

TEST_F(KeysTest, AutoRepeatAtFiftyHertzForTenSecondsKeepsUp) {
  fixtures::Rig& rig = StartRig();
  support::ObservedPlatform& seen = rig.Observed();
  seen.cueStartTimes.clear();
  seen.cuesStarted.clear();

  // Up held for 12 repeats, then Down for 12, and so on: 500 keys, one every kRepeat.
  constexpr int kKeys = 500;
  constexpr int kHold = 12;
  std::vector<Clock::time_point> pushedAt(kKeys);
  std::atomic<bool> done{false};
  std::thread repeat([&] {
    const auto start = Clock::now();
    for (int k = 0; k < kKeys; ++k) {
      std::this_thread::sleep_until(start + kRepeat * k);
      pushedAt[static_cast<std::size_t>(k)] = Clock::now();
      PushKey((k / kHold) % 2 == 0 ? SDLK_UP : SDLK_DOWN, k % kHold != 0);
    }
    done = true;
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  std::string why;
  const auto bound = Clock::now() + std::chrono::seconds(20);
  while ((!done || seen.cueStartTimes.size() < kKeys) && Clock::now() < bound) {
    // The idle loop's turn; the dummy video driver polls, so it returns within milliseconds.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    if (done) SDL_PushEvent(&wake);
    ASSERT_TRUE(seen.WaitForInput(rig.Form(), why)) << why;
  }
  repeat.join();

  ASSERT_EQ(seen.cueStartTimes.size(), static_cast<std::size_t>(kKeys));
  // The numbers the keys select, starting from 1 and held between 1 and 10.
  int selected = 1;
  for (int k = 0; k < kKeys; ++k) {
    selected = std::clamp(selected + ((k / kHold) % 2 == 0 ? 1 : -1), 1, 10);
    ASSERT_EQ(seen.cuesStarted[static_cast<std::size_t>(k)], std::to_string(selected) + ".wav") << k;
  }
  EXPECT_EQ(rig.Form().State().Selected, selected);
  std::vector<double> latencies;
  for (int k = 0; k < kKeys; ++k) {
    const auto index = static_cast<std::size_t>(k);
    latencies.push_back(Seconds(seen.cueStartTimes[index] - pushedAt[index]).count());
  }
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[kKeys / 2];
  const double p99 = latencies[kKeys * 99 / 100];
  const double worst = latencies.back();
  std::printf(
      "repeat: %d keys at 50 Hz; key to cue started: median %.2f ms, 99th percentile %.2f ms, "
      "worst %.2f ms (budget %lld ms)\n",
      kKeys, 1000 * median, 1000 * p99, 1000 * worst, static_cast<long long>(kHandlerBudget.count()));
  // Within the budget for all but the odd key; a single late key (the test process put aside by
  // a busy machine) may take longer, but never as long as the next key's wait: a handler that
  // took that long would fall behind the repeat.
  EXPECT_LE(p99, Seconds(kHandlerBudget).count());
  EXPECT_LT(worst, Seconds(kRepeat).count());
  EXPECT_EQ(PendingKeys(), 0);
}

}  // namespace
