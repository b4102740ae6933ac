// The rule of a lost sound device, and the watch that tells how long a stall was seen: tables of
// signs and of looks on a virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound_device/loss_rule.h"

namespace {

using sound_device::DeviceLost;
using sound_device::DeviceSigns;
using sound_device::kLookMs;
using sound_device::kStallBoundMs;
using sound_device::kStartBoundMs;
using sound_device::StallWatch;

TEST(LossRule, LostOnlyWhenRemovedLeftWithTheStandInOrStalledPastItsBound) {
  struct Case {
    const char* what;
    DeviceSigns signs;
    bool lost;
  };
  const Case kCases[] = {
      {"nothing sounds, nothing removed", {false, true, -1, true}, false},
      {"nothing sounds on a fresh device", {false, true, -1, false}, false},
      {"the game's own device removed", {true, true, -1, true}, true},
      {"another output removed, only the stand-in left", {false, false, -1, true}, true},
      {"removed and only the stand-in left", {true, false, -1, true}, true},
      {"a cue making progress", {false, true, 0, true}, false},
      {"settled, stalled up to the bound", {false, true, kStallBoundMs, true}, false},
      {"settled, stalled past the bound", {false, true, kStallBoundMs + 1, true}, true},
      {"fresh, stalled past the settled bound", {false, true, kStallBoundMs + 1, false}, false},
      {"fresh, stalled up to its own bound", {false, true, kStartBoundMs, false}, false},
      {"fresh, stalled past its own bound", {false, true, kStartBoundMs + 1, false}, true},
  };
  for (const Case& c : kCases) EXPECT_EQ(DeviceLost(c.signs), c.lost) << c.what;
}

TEST(StallWatch, CountsOnlyTheStallTheGameWatchedWithoutAGap) {
  struct Look {
    std::uint64_t atMs;    // on the watch's clock
    std::int64_t stalled;  // as the mixer counts it, -1: no cue sounds
    std::int64_t watched;  // what the watch makes of it
  };
  constexpr std::uint64_t kStart = 10'000;
  constexpr std::uint64_t kGap = 2 * kLookMs;  // the longest gap between looks still watched
  const std::vector<Look> kLooks = {
      {kStart, -1, -1},                            // first look: the watch starts
      {kStart + 100, 50, 50},                      // a stall shorter than the watch
      {kStart + 100 + kGap, 600, 600},             // a gap of exactly two sleeps is watched
      {kStart + 100 + 2 * kGap + 1, 2000, 0},      // a longer gap: the watch starts again
      {kStart + 100 + 2 * kGap + 201, 2200, 200},  // only what was watched since counts
      {kStart + 100 + 2 * kGap + 301, 10, 10},     // progress: the mixer's own count is shorter
      {kStart + 100 + 2 * kGap + 401, -1, -1},     // nothing sounds
  };
  StallWatch watch;
  for (const Look& look : kLooks)
    EXPECT_EQ(watch.Watched(look.atMs, look.stalled), look.watched) << "at " << look.atMs;
}

TEST(StallWatch, AStallWatchedPastTheBoundIsALoss) {
  // Looks every sleep while the callbacks have stopped: the device is lost after the bound.
  StallWatch watch;
  std::uint64_t now = 50'000;
  std::int64_t stalled = 0;
  int looks = 0;
  DeviceSigns signs;
  signs.settled = true;
  for (; looks < 100; ++looks, now += kLookMs, stalled += kLookMs) {
    signs.stalledMs = watch.Watched(now, stalled);
    if (DeviceLost(signs)) break;
  }
  ASSERT_LT(looks, 100) << "never taken for lost";
  EXPECT_EQ(signs.stalledMs, kStallBoundMs + kLookMs - kStallBoundMs % kLookMs) << "the first look past it";
}

}  // namespace
