// The pause-or-loss rule, and the watch that tells how long a stall was seen: tables of the cases
// a desktop makes and of looks on a virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound_device/loss_rule.h"

namespace {

using sound_device::DeviceFacts;
using sound_device::kLookMs;
using sound_device::kStallAskMs;
using sound_device::ServerAnswer;
using sound_device::StallWatch;
using sound_device::Verdict;

DeviceFacts Removed(bool ours, int real, int standIns) {
  DeviceFacts facts;
  facts.ourDeviceRemoved = ours;
  facts.anOutputRemoved = true;
  facts.outputs = {real, standIns};
  return facts;
}

DeviceFacts Stalled(std::int64_t ms, bool settled, ServerAnswer server, int real = 1, int standIns = 0) {
  DeviceFacts facts;
  facts.stalledMs = ms;
  facts.settled = settled;
  facts.server = server;
  facts.outputs = {real, standIns};
  return facts;
}

TEST(StallRule, TellsAPauseFromALoss) {
  constexpr auto kWait = Verdict::kWait;
  constexpr auto kLost = Verdict::kLost;
  constexpr auto kListens = ServerAnswer::kListens;
  constexpr auto kGone = ServerAnswer::kGone;
  constexpr auto kUnknown = ServerAnswer::kUnknown;
  struct Case {
    const char* what;
    DeviceFacts facts;
    Verdict verdict;
  } const cases[] = {
      {"nothing sounds, nothing removed", DeviceFacts{}, kWait},
      {"our device removed", Removed(true, 1, 0), kLost},
      {"another output removed, a real one left", Removed(false, 1, 0), kWait},
      {"another output removed, only the stand-in left", Removed(false, 0, 1), kLost},
      {"another output removed, a real one beside the stand-in", Removed(false, 1, 1), kWait},
      {"another output removed, none listed (SDL hides sinks without a description)", Removed(false, 0, 0),
       kWait},
      {"a short stall, server not asked", Stalled(900, true, kUnknown), kWait},
      {"a stall just at the bound", Stalled(sound_device::kStallAskMs, true, kGone), kWait},
      {"a long stall, the server listens (stopped, or the sink suspended)", Stalled(10'000, true, kListens),
       kWait},
      {"a very long stall, the server listens", Stalled(600'000, true, kListens), kWait},
      {"a stall, the server gone (killed)", Stalled(1'100, true, kGone), kLost},
      {"a stall, no server to ask (a driver without one)", Stalled(1'100, true, kUnknown), kLost},
      {"a stall, the server listens, only the stand-in listed", Stalled(1'100, true, kListens, 0, 1), kLost},
      {"a stall, the server listens, no output listed at all", Stalled(1'100, true, kListens, 0, 0), kLost},
      {"a fresh device slow to start, within its bound", Stalled(4'000, false, kGone), kWait},
      {"a fresh device past its bound, server gone", Stalled(5'100, false, kGone), kLost},
      {"a fresh device past its bound, server listens", Stalled(5'100, false, kListens), kWait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sound_device::Judge(c.facts), c.verdict);
  }
}

TEST(StallRule, AsksTheServerOnlyPastTheBound) {
  EXPECT_FALSE(sound_device::NeedsServerAndOutputs(Stalled(-1, true, ServerAnswer::kUnknown)));
  EXPECT_FALSE(
      sound_device::NeedsServerAndOutputs(Stalled(sound_device::kStallAskMs, true, ServerAnswer::kUnknown)));
  EXPECT_TRUE(sound_device::NeedsServerAndOutputs(
      Stalled(sound_device::kStallAskMs + 1, true, ServerAnswer::kUnknown)));
  EXPECT_FALSE(
      sound_device::NeedsServerAndOutputs(Stalled(sound_device::kStartAskMs, false, ServerAnswer::kUnknown)));
  EXPECT_TRUE(sound_device::NeedsServerAndOutputs(
      Stalled(sound_device::kStartAskMs + 1, false, ServerAnswer::kUnknown)));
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

// Looks every sleep while the callbacks have stopped: with the server gone the device is lost at
// the first look past the bound; with the server listening it is waited for, look after look.
TEST(StallWatch, AStallWatchedPastTheBoundIsALossOnlyWithTheServerGone) {
  for (const ServerAnswer server : {ServerAnswer::kGone, ServerAnswer::kListens}) {
    SCOPED_TRACE(server == ServerAnswer::kGone ? "server gone" : "server listens");
    StallWatch watch;
    std::uint64_t now = 50'000;
    std::int64_t stalled = 0;
    int looks = 0;
    DeviceFacts facts;
    facts.outputs = {1, 0};
    facts.server = server;
    for (; looks < 100; ++looks, now += kLookMs, stalled += kLookMs) {
      facts.stalledMs = watch.Watched(now, stalled);
      if (sound_device::Judge(facts) == Verdict::kLost) break;
    }
    if (server == ServerAnswer::kListens) {
      EXPECT_EQ(looks, 100) << "taken for lost while its server listens";
    } else {
      ASSERT_LT(looks, 100) << "never taken for lost";
      EXPECT_EQ(facts.stalledMs, kStallAskMs + kLookMs - kStallAskMs % kLookMs) << "the first look past it";
    }
  }
}

}  // namespace
