// Start-up: the order of its cues, keys during the welcome, and every way it can fail.
#include <gtest/gtest.h>

#include "core/keys.h"
#include "tests/fake/run_game.h"

namespace {

using fake::Failing;
using fake::FakePlatform;
using fake::ScriptedRandom;
using Cues = std::vector<std::string>;

// An empty status is the passing result here: start-up has run through its three cues and the game
// is still alive, waiting for a key. The tests of an early end check the opposite, a status that
// is set.
TEST(Startup, WelcomesThenStartsAGameAtOneAndWaits) {
  FakePlatform platform;
  ScriptedRandom random;
  random.NextTarget(4);
  const auto outcome = fake::RunGame(platform, random);

  EXPECT_FALSE(outcome.status) << "the game should sit waiting for keys";
  EXPECT_EQ(platform.CuesHeard(), (Cues{"welcome.wav", "selected.wav", "1.wav"}));
  for (const auto& heard : platform.Timeline()) EXPECT_TRUE(heard.whole) << heard.cue;
  // Exact equality rules out both an overlap and a gap: "selected.wav" starts in the same
  // millisecond in which the welcome ends.
  EXPECT_EQ(platform.Timeline()[1].start, platform.Timeline()[0].end) << "each cue waited for";
  EXPECT_TRUE(platform.WindowShown());
  EXPECT_EQ(platform.WindowSpecUsed().caption, "Hollenby");
  EXPECT_EQ(platform.WindowSpecUsed().width, 312);
  EXPECT_EQ(platform.WindowSpecUsed().height, 213);
  EXPECT_EQ(platform.WindowSpecUsed().appId, "org.hollenby.Hollenby") << "the desktop entry's name";
  EXPECT_EQ(random.Reseeds(), 2) << "once at start-up, once before drawing the hidden number";
  EXPECT_TRUE(platform.Messages().empty());
}

// Six keys go in at three moments: four at 400 ms during the welcome, one at 2500 and one at 5000.
// Just the last may move the selection, from 1 to 2, so a single "2.wav" follows the start-up
// cues. If a dropped key were kept for later, further number cues would show up in the list.
TEST(Startup, KeysDuringTheWelcomeAreDroppedAndNotRemembered) {
  FakePlatform platform;
  ScriptedRandom random;
  random.NextTarget(5);
  for (const auto key : {core::kKeyUp, core::kKeyDown, core::kKeyEnter, core::kKeyUp})
    platform.PressAt(400, key);
  platform.PressAt(2500, core::kKeyUp);  // during "1.wav"
  platform.PressAt(5000, core::kKeyUp);  // idle: the first key that counts

  fake::RunGame(platform, random);

  EXPECT_EQ(platform.CuesHeard(), (Cues{"welcome.wav", "selected.wav", "1.wav", "2.wav"}));
  // The start time ties "2.wav" to the key pressed at 5000. A remembered earlier key could give
  // the same list of cues, but its cue would start sooner.
  EXPECT_EQ(platform.Timeline().back().start, 5000);
  EXPECT_EQ(platform.KeysDelivered(), 6) << "the keys reached the dispatcher, which dropped them";
}

// Escape, or the window manager's close button, which ends the program as Escape does: the cue
// of the moment is cut off at once, everything is released, and no message is shown.
TEST(Startup, AnEndRequestedDuringStartUpStopsTheCueAndEndsAtOnce) {
  const struct {
    const char* when;
    bool close;  // the close button rather than Escape
    fake::Millis at;
    Cues heard;
    // The number is drawn between the welcome and "selected.wav". An end at 300 ms therefore
    // leaves no draws, while one at 1500 ms, with "selected.wav" already playing, leaves one.
    int draws;
  } cases[] = {
      {"Escape during the welcome", false, 300, {"welcome.wav"}, 0},
      {"close during selected", true, 1500, {"welcome.wav", "selected.wav"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    FakePlatform platform;
    ScriptedRandom random;
    random.NextTarget(4);
    if (c.close)
      platform.CloseAt(c.at);
    else
      platform.PressAt(c.at, core::kKeyEscape);

    const auto outcome = fake::RunGame(platform, random);

    // The assertion has to stop the test here, because the next line dereferences the status,
    // which is empty while a game still waits for keys.
    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, 0);
    EXPECT_EQ(platform.CuesHeard(), c.heard);
    // The last entry in the timeline is the cue that was cut. It counts as heard although it isn't
    // whole, and it must end in the very millisecond of the request, 300 or 1500.
    EXPECT_FALSE(platform.Timeline().back().whole);
    EXPECT_EQ(platform.Timeline().back().end, c.at);
    EXPECT_FALSE(platform.DeviceOpen());
    EXPECT_FALSE(platform.WindowAlive());
    EXPECT_TRUE(platform.Messages().empty());
    EXPECT_EQ(random.Draws(), c.draws) << "a hidden number is drawn only once a game starts";
  }
}

struct StartupFailure {
  const char* name;
  Failing operation;
  const char* message;
  const char* detail;  // for standard error alone
};

// All of these come before the window is shown and before any cue. The sound driver error
// keeps the reason the platform gave, beside the fixed message.
const StartupFailure kStartupFailures[] = {
    {"no audio subsystem", Failing::kSoundRoot, "Hollenby: Sound driver error.", "no audio"},
    {"no sound device", Failing::kSoundDevice, "Hollenby: Sound driver error.", "no device"},
    {"no window handle", Failing::kWindowHandle, "Hollenby: Cannot read the window's handle: no handle", ""},
    {"cooperative level", Failing::kCooperativeLevel,
     "Hollenby: Cannot set the sound device's cooperative level: level refused", ""},
    {"window not shown", Failing::kShowWindow, "Hollenby: Cannot show the window: show refused", ""},
    {"no window", Failing::kCreateWindow, "Hollenby: Cannot create the window: no window", ""},
};

// Each row gets a fresh platform with one operation set to fail. No target is scripted, as these
// runs end before a game could draw one.
TEST(Startup, EveryFailureIsReportedOnceAndEndsWithStatusOne) {
  for (const auto& failure : kStartupFailures) {
    SCOPED_TRACE(failure.name);
    FakePlatform platform;
    ScriptedRandom random;
    platform.Fail(failure.operation);

    const auto outcome = fake::RunGame(platform, random);

    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, 1);
    // Comparing whole lists also checks the count: a second message, or a second detail below,
    // fails the row even if its text is right.
    EXPECT_EQ(platform.Messages(), (Cues{failure.message}));
    EXPECT_EQ(platform.Details(), (Cues{failure.detail}));
    EXPECT_FALSE(platform.WindowShown());
    EXPECT_TRUE(platform.Timeline().empty());
    EXPECT_FALSE(platform.DeviceOpen());
    EXPECT_FALSE(platform.WindowAlive()) << "the window is removed before the report";
  }
}

TEST(Startup, AMissingCueIsReportedByNameAndEndsAfterTheCuesBeforeIt) {
  const struct {
    const char* missing;
    // The cues that come before the missing one, in start-up order. The missing cue isn't listed
    // itself, since it never began to play.
    Cues heard;
  } cases[] = {
      {"welcome.wav", {}},
      {"selected.wav", {"welcome.wav"}},
      {"1.wav", {"welcome.wav", "selected.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    FakePlatform platform;
    ScriptedRandom random;
    random.NextTarget(4);  // drawn before "selected.wav", unless the welcome is missing
    platform.RemoveCue(c.missing);

    const auto outcome = fake::RunGame(platform, random);

    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, 1);
    EXPECT_EQ(platform.Messages(),
              (Cues{std::string("Hollenby: Cannot play cue \"") + c.missing + "\": no such file"}));
    EXPECT_EQ(platform.CuesHeard(), c.heard);
  }
}

// The device goes at 500 ms, while the welcome is playing. Unlike a missing cue, the interrupted
// welcome still appears among the cues heard, because it had started.
TEST(Startup, ALostSoundDeviceIsReportedAndEnds) {
  FakePlatform platform;
  ScriptedRandom random;
  platform.LoseDeviceAt(500);

  const auto outcome = fake::RunGame(platform, random);

  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(*outcome.status, 1);
  EXPECT_EQ(platform.Messages(), (Cues{"Hollenby: The sound device was lost."}));
  EXPECT_EQ(platform.CuesHeard(), (Cues{"welcome.wav"}));
}

}  // namespace
