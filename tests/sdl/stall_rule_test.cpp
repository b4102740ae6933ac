// The pause-or-loss rule over what the event loop has seen: a table of the cases a desktop makes.
#include "sound_device/stall_rule.h"

#include <gtest/gtest.h>

namespace {

using sound_device::DeviceFacts;
using sound_device::ServerAnswer;
using sound_device::Verdict;

// Builds sets of facts and checks two functions on them: Judge, which decides between waiting and
// giving the device up, and NeedsServerAndOutputs, which tells whether a stall is long enough to
// ask further. Removed makes the facts of an unplugged output, Stalled those of a cue that makes
// no progress. Fields a helper does not set keep their defaults, so removals and stalls are judged
// apart.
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

// A listening server excuses a stall of any length tried, even 600,000 ms, but only while a real
// output is listed. Past the bound, an unknown answer counts like a server that is gone. An empty
// output list is read in two ways: after another output's removal it means wait, in a stall it
// means lost.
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

// Both bounds are exclusive: a stall of exactly the bound asks nothing, and one millisecond more
// does. A settled device is held to kStallAskMs, a fresh one to kStartAskMs.
TEST(StallRule, AsksTheServerOnlyPastTheBound) {
  // A negative time is no stall at all, so it must stay below the bound.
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

}  // namespace
