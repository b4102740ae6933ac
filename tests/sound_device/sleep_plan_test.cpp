// How long the event loop sleeps while the game waits for a cue's end, and on what: a table of
// what a turn read of the device.
#include <gtest/gtest.h>

#include "sound_device/loss_rule.h"
#include "sound_device/sleep_plan.h"

namespace {

using sound_device::DeviceLook;
using sound_device::kLookMs;
using sound_device::kSafetyMs;
using sound_device::PlanCueChainSleep;

TEST(SleepPlan, SleepsOnTheCueEndNearTheEndAndOnTheEventsShortOfItBefore) {
  constexpr int kPeriod = 9;  // ms, rounded up
  struct Case {
    const char* what;
    DeviceLook look;  // periodMs, left, stalled, settled, cueEndSignal
    int ms;
    bool onCueEnd;
  };
  const Case kCases[] = {
      {"no device", {}, kSafetyMs, false},
      {"nothing sounds", {kPeriod, -1, -1, true, true}, kSafetyMs, false},
      {"the last period", {kPeriod, 0, 0, true, true}, kSafetyMs, true},
      {"within the final stretch", {kPeriod, 3 * kPeriod, 0, true, true}, 3 * kPeriod + kSafetyMs, true},
      {"just before the final stretch", {kPeriod, 3 * kPeriod + 1, 0, true, true}, kPeriod + 1, false},
      {"a long way off", {kPeriod, 10'000, 0, true, true}, kLookMs, false},
      {"no signal, near the end", {kPeriod, 10, 0, true, false}, 10 + kSafetyMs, false},
      {"no signal, a long way off", {kPeriod, 10'000, 0, true, false}, kLookMs, false},
      {"stalled in the final stretch: on the events",
       {kPeriod, 2 * kPeriod, 3 * kPeriod + 1, true, true},
       kLookMs,
       false},
      {"stalled just short of the final stretch",
       {kPeriod, 2 * kPeriod, 3 * kPeriod, true, true},
       2 * kPeriod + kSafetyMs,
       true},
      {"stalled near the end: no string of tiny waits",
       {kPeriod, 3 * kPeriod + 1, 10'000, true, true},
       kLookMs,
       false},
  };
  for (const Case& c : kCases) {
    const sound_device::SleepPlan plan = PlanCueChainSleep(c.look);
    EXPECT_EQ(plan.ms, c.ms) << c.what;
    EXPECT_EQ(plan.onCueEnd, c.onCueEnd) << c.what;
  }
}

}  // namespace
