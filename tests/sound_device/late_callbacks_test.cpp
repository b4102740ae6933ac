// The rule that moves the device to its longer period: callbacks fed as intervals, in periods of
// 10 ms, and whether it tripped.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound_device/late_callbacks.h"

namespace {

using sound_device::LateCallbacks;

constexpr std::int64_t kPeriodUs = 10'000;
constexpr int kFresh = LateCallbacks::kFreshCallbacks;
constexpr int kBurst = LateCallbacks::kLateToTrip;
constexpr int kWindowPeriods = static_cast<int>(LateCallbacks::kWindowUs / kPeriodUs);

// count callbacks, each periods after the one before.
struct Stretch {
  int count;
  double periods;
};

struct Fed {
  bool tripped;
  int late;
};

// A stream's callbacks on one clock, which does not start at the stream.
struct Callbacks {
  Fed Feed(const std::vector<Stretch>& stretches) {
    for (const Stretch& stretch : stretches)
      for (int i = 0; i < stretch.count; ++i) {
        now += static_cast<std::int64_t>(stretch.periods * kPeriodUs);
        late.Called(now);
      }
    return {late.Tripped(), late.LateCount()};
  }
  LateCallbacks late;
  std::int64_t now = 5'000'000;
};

TEST(LateCallbacks, TripsOnABurstOfLateCallbacksOnly) {
  // Spacing kBurst late callbacks evenly over the window less one period keeps them inside it.
  const int inside = (kWindowPeriods - 1) / kBurst - 2;
  const int outside = kWindowPeriods / (kBurst - 1) + 1;
  struct Case {
    const char* what;
    std::vector<Stretch> stretches;
    bool trips;
    int late;
  } const cases[] = {
      {"callbacks on time", {{kFresh + 500, 1.0}}, false, 0},
      {"an uneven server, never over one and a half periods",
       {{kFresh, 1.0}, {300, 1.5}, {300, 0.5}},
       false,
       0},
      {"a fresh stream's slow start", {{kFresh, 8.0}, {200, 1.0}}, false, 0},
      {"a fresh stream's slow start, then one hiccup", {{kFresh, 8.0}, {1, 3.0}, {200, 1.0}}, false, 1},
      {"one lone hiccup", {{kFresh + 100, 1.0}, {1, 5.0}, {100, 1.0}}, false, 1},
      {"just over one and a half periods is late", {{kFresh, 1.0}, {1, 1.51}, {10, 1.0}}, false, 1},
      {"hiccups farther apart than the window",
       {{kFresh, 1.0},
        {1, 3.0},
        {outside, 1.0},
        {1, 3.0},
        {outside, 1.0},
        {1, 3.0},
        {outside, 1.0},
        {1, 3.0}},
       false,
       4},
      {"a burst of late callbacks, back to back", {{kFresh, 1.0}, {kBurst, 2.0}}, true, kBurst},
      {"one fewer than a burst", {{kFresh, 1.0}, {kBurst - 1, 2.0}, {1000, 1.0}}, false, kBurst - 1},
      {"a burst spread over the window",
       {{kFresh, 1.0}, {1, 3.0}, {inside, 1.0}, {1, 3.0}, {inside, 1.0}, {1, 3.0}},
       true,
       3},
      {"a burst that comes only after the first callbacks",
       {{kFresh - 1, 1.0}, {kBurst, 2.0}},
       false,
       kBurst - 1},
      {"a burst, then a long calm: it stays tripped",
       {{kFresh, 1.0}, {kBurst, 2.0}, {2000, 1.0}},
       true,
       kBurst},
  };
  static_assert(kBurst == 3, "the spread cases place three late callbacks");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Callbacks callbacks;
    callbacks.late.Restart(kPeriodUs);
    const Fed fed = callbacks.Feed(c.stretches);
    EXPECT_EQ(fed.tripped, c.trips);
    EXPECT_EQ(fed.late, c.late);
  }
}

TEST(LateCallbacks, AFreshStreamStartsCleanAndAtItsOwnPeriod) {
  Callbacks callbacks;
  LateCallbacks& late = callbacks.late;
  late.Restart(kPeriodUs);
  ASSERT_TRUE(callbacks.Feed({{kFresh, 1.0}, {kBurst, 2.0}}).tripped);

  // Twice the period: what was late at the short one is on time now, the first ones again not
  // counted.
  late.Restart(2 * kPeriodUs);
  EXPECT_FALSE(late.Tripped());
  EXPECT_EQ(late.LateCount(), 0);
  const Fed fed = callbacks.Feed({{kFresh - 1, 9.0}, {100, 2.0}, {kBurst - 1, 3.5}});
  EXPECT_FALSE(fed.tripped);
  EXPECT_EQ(fed.late, kBurst - 1);
  EXPECT_TRUE(callbacks.Feed({{1, 3.5}}).tripped);
}

}  // namespace
