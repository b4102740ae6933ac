// Cue playback on the fake platform: when Playing is set, when the wait handles events, and
// how each failing sound operation is reported.
#include <gtest/gtest.h>

#include "audio/sound.h"
#include "core/keys.h"
#include "core/program_end.h"
#include "tests/fake/fake_platform.h"
#include "tests/fake/ignored_events.h"
#include "tests/fake/run_game.h"

namespace {

using fake::Failing;
using fake::FakePlatform;
using Cues = std::vector<std::string>;

// Records what Playing was whenever a key came in.
class KeyProbe final : public fake::IgnoredEvents {
 public:
  explicit KeyProbe(const audio::Sound*& sound) : sound_(sound) {}
  void KeyDown(core::KeyCode) override { playingAtKeys.push_back(sound_->Playing()); }
  std::vector<bool> playingAtKeys;

 private:
  const audio::Sound*& sound_;
};

class NoWindow final : public platform::Window {
 public:
  bool Show(std::string&) override { return true; }
  bool GetHandle(platform::WindowId& handle, std::string&) override {
    handle = 7;
    return true;
  }
};

class SoundOnFake : public ::testing::Test {
 protected:
  SoundOnFake() : probe(soundSeen), sound(platform, probe) {
    soundSeen = &sound;
    sound.InitSound(window);
  }
  FakePlatform platform;
  const audio::Sound* soundSeen = nullptr;
  KeyProbe probe;
  NoWindow window;
  audio::Sound sound;
};

TEST_F(SoundOnFake, PlayingHoldsForTheWholeWaitedCueAndNotAfterIt) {
  platform.PressAt(200, core::kKeyLetterA);
  platform.PressAt(1000, core::kKeyLetterA);  // the very end of the first cue
  sound.PlayCue("a.wav", 0, true);
  EXPECT_FALSE(sound.Playing());
  EXPECT_EQ(platform.Now(), 1000);
  EXPECT_EQ(probe.playingAtKeys, (std::vector<bool>{true, true}));
  EXPECT_TRUE(platform.Timeline()[0].whole);
}

TEST_F(SoundOnFake, ACueNotWaitedForReturnsAtOnceAndIsCutByTheNext) {
  sound.PlayCue("a.wav", 0, false);
  EXPECT_FALSE(sound.Playing());
  EXPECT_EQ(platform.Now(), 0);
  EXPECT_EQ(platform.Sounding(), 0) << "still sounding after PlayCue returned";

  sound.PlayCue("b.wav", 0, false);
  EXPECT_FALSE(platform.Timeline()[0].whole);
  EXPECT_EQ(platform.Sounding(), 1);
  EXPECT_EQ(platform.EventWaits(), 0);
}

TEST_F(SoundOnFake, ACueAlreadyOverAtTheFirstLookHandlesNoEvent) {
  platform.SetCueLength("empty.wav", 0);
  platform.PressAt(0, core::kKeyLetterA);
  sound.PlayCue("empty.wav", 0, true);
  EXPECT_EQ(platform.EventWaits(), 0);
  EXPECT_TRUE(probe.playingAtKeys.empty());
}

TEST_F(SoundOnFake, StopCueSilencesTheCurrentCue) {
  sound.PlayCue("a.wav", 0, false);
  sound.StopCue();
  EXPECT_EQ(platform.Sounding(), -1);
  EXPECT_FALSE(platform.Timeline()[0].whole);
}

// Every failing sound operation once. A cue's own operations fail on "selected.wav", the game's
// second cue; stopping and the event wait fail the first time they come, stopping at an Escape
// pressed during the welcome.
struct SoundFailure {
  Failing operation;
  const char* cue;        // "": whichever cue the operation first comes to
  fake::Millis escapeAt;  // -1: no key
  const char* message;
  Cues heard;  // everything played, the failing cue only if it was started
};

const SoundFailure kSoundFailures[] = {
    {Failing::kVolume,
     "selected.wav",
     -1,
     "Hollenby: Cannot set the volume of cue \"selected.wav\": volume refused",
     {"welcome.wav"}},
    {Failing::kPan,
     "selected.wav",
     -1,
     "Hollenby: Cannot set the pan of cue \"selected.wav\": pan refused",
     {"welcome.wav"}},
    {Failing::kPlay,
     "selected.wav",
     -1,
     "Hollenby: Cannot start cue \"selected.wav\": play refused",
     {"welcome.wav"}},
    {Failing::kStatus,
     "selected.wav",
     -1,
     "Hollenby: Cannot follow cue \"selected.wav\": status refused",
     {"welcome.wav", "selected.wav"}},
    {Failing::kStop, "", 100, "Hollenby: Cannot stop cue \"welcome.wav\": stop refused", {"welcome.wav"}},
    {Failing::kEvents, "", -1, "Hollenby: Cannot handle window events: events refused", {"welcome.wav"}},
};

TEST(SoundFailures, EachFailingSoundOperationIsReportedAndEnds) {
  for (const auto& failure : kSoundFailures) {
    SCOPED_TRACE(failure.message);
    FakePlatform platform;
    fake::ScriptedRandom random;
    random.NextTarget(4);  // drawn just before "selected.wav"
    platform.Fail(failure.operation, failure.cue);
    if (failure.escapeAt >= 0) platform.PressAt(failure.escapeAt, core::kKeyEscape);

    const auto outcome = fake::RunGame(platform, random);

    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, 1);
    EXPECT_EQ(platform.Messages(), (Cues{failure.message}));
    EXPECT_EQ(platform.CuesHeard(), failure.heard) << "nothing plays after the failure";
    EXPECT_FALSE(platform.DeviceOpen());
  }
}

}  // namespace
