// The device's period and the rule that moves it: the periods each driver opens at and moves to,
// late callbacks fed as intervals, in periods of 10 ms, and the step taken between cues.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound_device/adaptive_period.h"

namespace {

using sound_device::LateCallbacks;
using sound_device::NextPeriodStep;
using sound_device::PeriodSigns;
using sound_device::PeriodStep;

constexpr std::int64_t kPeriodUs = 10'000;
constexpr int kFresh = LateCallbacks::kFreshCallbacks;
constexpr int kBurst = LateCallbacks::kLateToTrip;
constexpr int kWindowPeriods = static_cast<int>(LateCallbacks::kWindowUs / kPeriodUs);

TEST(AdaptivePeriod, ThePeriodKeepsItsLengthInTime) {
  struct Case {
    int rate;
    int frames;
  } const cases[] = {{22050, 384}, {44100, 768}, {48000, 836}, {96000, 1672}, {8000, 139}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(sound_device::PeriodFramesAt(c.rate), c.frames);
  }
}

// DirectSound, whose ring replays stale pieces when the game falls behind, gets its longer
// period; on PipeWire the period is the power of two at or below the usual one; every other
// driver, and none, gets the usual one.
TEST(AdaptivePeriod, ThePeriodFollowsTheDriver) {
  struct Case {
    int rate;
    const char* driver;
    int frames;
  } const cases[] = {{48000, "pipewire", 512},     {48000, "pulseaudio", 836}, {48000, nullptr, 836},
                     {44100, "pipewire", 512},     {96000, "pipewire", 1024},  {22050, "pipewire", 256},
                     {22050, "pulseaudio", 384},   {48000, "pipewire2", 836},  {22050, "directsound", 512},
                     {48000, "directsound", 1115}, {22050, "alsa", 384},       {22050, "wasapi", 384},
                     {22050, "disk", 384},         {22050, "dummy", 384},      {22050, nullptr, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + (c.driver ? c.driver : "(none)"));
    EXPECT_EQ(sound_device::PeriodFramesFor(c.rate, c.driver), c.frames);
  }
}

// The device starts at the short period on the Linux sound servers' drivers, on the same grid,
// and moves to the one above from there; every other driver starts where it stays.
TEST(AdaptivePeriod, TheStartingPeriodIsShortOnTheLinuxServersOnly) {
  struct Case {
    int rate;
    const char* driver;
    int frames;
  } const cases[] = {{48000, "pulseaudio", 418},   {22050, "pulseaudio", 192}, {48000, "pipewire", 256},
                     {44100, "pipewire", 256},     {96000, "pipewire", 512},   {22050, "pipewire", 128},
                     {48000, "directsound", 1115}, {22050, "wasapi", 384},     {22050, "alsa", 384},
                     {22050, "disk", 384},         {22050, "dummy", 384},      {22050, nullptr, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + (c.driver ? c.driver : "(none)"));
    EXPECT_EQ(sound_device::StartPeriodFramesFor(c.rate, c.driver), c.frames);
    EXPECT_LE(sound_device::StartPeriodFramesFor(c.rate, c.driver),
              sound_device::PeriodFramesFor(c.rate, c.driver));
  }
}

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

// The tests of the move may ask every driver to start short, as the Linux servers' drivers do.
TEST(AdaptivePeriod, EveryDriverStartsShortWhenTheTestsOfTheMoveAsk) {
  struct Case {
    int rate;
    const char* driver;
    int frames;
  } const cases[] = {
      {22050, "disk", 192}, {48000, "dummy", 418}, {22050, "directsound", 192}, {22050, nullptr, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + (c.driver ? c.driver : "(none)"));
    EXPECT_EQ(sound_device::StartPeriodFramesFor(c.rate, c.driver, true), c.frames);
  }
}

TEST(AdaptivePeriod, MovesOnlyBetweenCuesOnceLateAndTheLastCueIsOut) {
  constexpr auto kStay = PeriodStep::Kind::kStay;
  constexpr auto kAgain = PeriodStep::Kind::kAskAgainInMs;
  constexpr auto kMove = PeriodStep::Kind::kMove;
  constexpr int kOut = static_cast<int>(sound_device::kOutputBufferMs);
  struct Case {
    const char* what;
    PeriodSigns signs;  // mayMove, cueSounding, callbacksLate, sinceCueRanOut
    PeriodStep::Kind kind;
    int ms;
  } const cases[] = {
      {"late, nothing sounds, no cue ran out", {true, false, true, -1}, kMove, 0},
      {"on time", {false, false, false, -1}, kStay, 0},
      {"short but on time", {true, false, false, -1}, kStay, 0},
      {"late while a cue sounds", {true, true, true, -1}, kStay, 0},
      {"late, at the longer period already or after a failed move", {false, false, true, -1}, kStay, 0},
      {"late, the last cue ran out just now", {true, false, true, 0}, kAgain, kOut},
      {"late, the last cue still going out", {true, false, true, kOut - 1}, kAgain, 1},
      {"late, the last cue just out", {true, false, true, kOut}, kMove, 0},
      {"late, the last cue long out", {true, false, true, 10 * kOut}, kMove, 0},
      {"on time, the last cue still going out", {true, false, false, 0}, kStay, 0},
  };
  for (const Case& c : cases) {
    const PeriodStep step = NextPeriodStep(c.signs);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    if (c.kind == kAgain) {
      EXPECT_EQ(step.ms, c.ms) << c.what;
    }
  }
}

TEST(AdaptivePeriod, ACueThatRanOutIsLetOutOfTheOutputBuffer) {
  constexpr auto kOut = sound_device::kOutputBufferMs;
  const struct {
    std::int64_t since;
    int left;
  } cases[] = {
      {-1, 0},      {0, static_cast<int>(kOut)}, {1, static_cast<int>(kOut) - 1}, {kOut - 1, 1}, {kOut, 0},
      {kOut + 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(sound_device::MillisecondsStillGoingOut(c.since), c.left) << c.since;
}

}  // namespace
