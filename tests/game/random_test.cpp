// Random draws: their bounds, their spread, and the reseed before each of them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/random.h"
#include "tests/fake/scripted_random.h"

namespace {

constexpr float kJustBelowOne = 0x1.fffffep-1f;  // the largest float under 1

TEST(ScaleDraw, MapsTheWholeUnitRangeOntoTheBoundsInclusive) {
  const struct {
    std::int16_t upper, lower;
    float r;
    std::int16_t expected;
  } cases[] = {
      {10, 1, 0.0f, 1}, {10, 1, kJustBelowOne, 10}, {10, 1, 0.5f, 6}, {10, 1, 0.0999f, 1}, {10, 1, 0.1f, 2},
      {6, 1, 0.0f, 1},  {6, 1, kJustBelowOne, 6},   {6, 1, 0.5f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.upper) + "," + std::to_string(c.lower) + " r=" + std::to_string(c.r));
    EXPECT_EQ(game::ScaleDraw(c.upper, c.lower, c.r), c.expected);
  }
}

TEST(ClockRandom, NeverReachesOneAndFillsTheUnitRange) {
  game::ClockRandom random;
  random.Randomize();
  float lowest = 1.0f, highest = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    const float r = random.Rnd();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

// Chi-square against a uniform spread; the limits are the 99.99 % points for 9 and 5 degrees of
// freedom, so a correct generator fails about once in ten thousand runs of each.
TEST(DrawNumber, SpreadsEvenlyOverBothRanges) {
  const struct {
    std::int16_t upper;
    double limit;
  } ranges[] = {{10, 33.72}, {6, 25.74}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.upper);
    game::ClockRandom random;
    std::map<int, int> counts;
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i) ++counts[game::DrawNumber(random, range.upper, 1)];
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(range.upper));
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, range.upper);
    const double expected = static_cast<double>(kDraws) / range.upper;
    double chiSquare = 0;
    for (const auto& [value, count] : counts) chiSquare += std::pow(count - expected, 2) / expected;
    EXPECT_LT(chiSquare, range.limit);
  }
}

TEST(DrawNumber, ReseedsFromTheClockBeforeEveryDraw) {
  fake::ScriptedRandom random;
  random.NextTarget(7);
  EXPECT_EQ(game::DrawNumber(random, 10, 1), 7);
  EXPECT_EQ(random.Reseeds(), 1);
  EXPECT_EQ(random.Draws(), 1);
}

TEST(ClockRandom, TwoDrawsWithinTheSameSecondDiffer) {
  // Reseeding before every draw only varies the draws if the clock moves faster than seconds.
  game::ClockRandom random;
  std::map<float, int> seen;
  for (int i = 0; i < 50; ++i) {
    random.Randomize();
    ++seen[random.Rnd()];
  }
  EXPECT_GT(seen.size(), 40u);
}

}  // namespace
