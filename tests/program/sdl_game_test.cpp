// The whole program on the real SDL layer: what reaches the sound device, cue by cue.
#include <gtest/gtest.h>

#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"
#include "tests/fake/scripted_random.h"
#include "tests/program/idle_keys_platform.h"
#include "tests/support/marked_cues.h"
#include "tests/support/sdl_rig.h"

namespace {

using fixtures::HeardSegment;
using Cues = std::vector<std::string>;

class SdlGame : public fixtures::SdlFixture {
 protected:
  void SetUp() override {
    fixtures::WriteMarkedCues(Dir());
    SdlFixture::SetUp();
  }
  // Runs the game with the keys pressed one by one at idle moments; returns its exit status.
  int Play(std::vector<SDL_Keycode> keys) {
    std::string why;
    auto real = platform::SdlPlatform::Create(why);
    EXPECT_TRUE(real) << why;
    if (!real) return -1;
    fixtures::IdleKeysPlatform platform(*real, std::move(keys));
    const int status = shell::RunHollenby(platform, random);
    messages = platform.messages;
    scriptDone = platform.scriptDone;
    return status;
  }

  Cues Heard(bool onlyWhole) {
    Cues cues;
    for (const HeardSegment& segment : fixtures::ReadMarkedOutput(OutputFile())) {
      EXPECT_TRUE(segment.whole || !onlyWhole) << segment.cue << " was cut short";
      cues.push_back(segment.cue);
    }
    return cues;
  }

  fake::ScriptedRandom random;
  std::vector<std::string> messages;
  bool scriptDone = false;
};

TEST_F(SdlGame, StartupPlaysWelcomeSelectedAndOneWholeAndInOrder) {
  random.NextTarget(4);
  EXPECT_EQ(Play({}), 0);
  EXPECT_TRUE(scriptDone);
  EXPECT_EQ(Heard(true), (Cues{"welcome.wav", "selected.wav", "1.wav"}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(SdlGame, AWholeGameLossThenWinThenFarewell) {
  random.NextTarget(5);
  random.NextTarget(1);
  random.NextWinCue(3);
  const int status = Play({SDLK_RETURN, SDLK_RETURN, SDLK_KP_ENTER,  // three wrong guesses
                           SDLK_RETURN,                              // yes, play again
                           SDLK_RETURN,                              // a right guess
                           SDLK_DOWN, SDLK_RETURN});                 // no: the farewell

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(scriptDone) << "the farewell ended the program, not Escape";
  EXPECT_EQ(Heard(true), (Cues{"welcome.wav",   "selected.wav",  "1.wav",        "sorry.wav", "low.wav",
                               "sorry.wav",     "low.wav",       "sorry.wav",    "low.wav",   "GameOver.wav",
                               "playagain.wav", "yes.wav",       "selected.wav", "1.wav",     "correct.wav",
                               "win3.wav",      "playagain.wav", "yes.wav",      "no.wav",    "thanks.wav"}));
}

TEST_F(SdlGame, AMissingCueIsReportedAndEndsWithStatusOne) {
  std::filesystem::remove(Dir() / "selected.wav");
  random.NextTarget(4);  // drawn just before "selected.wav"
  EXPECT_EQ(Play({}), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Hollenby: Cannot play cue \"selected.wav\": ", 0), 0u) << messages[0];
  EXPECT_EQ(Heard(true), (Cues{"welcome.wav"}));
}

TEST_F(SdlGame, AnUnknownAudioDriverIsASoundDriverError) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  const int status = Play({});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(messages, (Cues{"Hollenby: Sound driver error."}));
  // The box says no more; standard error adds SDL's own reason, which names the driver.
  EXPECT_NE(printed.find(
                "Hollenby: Sound driver error.\nHollenby: SDL's no-such-driver audio driver did not start: "),
            std::string::npos)
      << printed;
}

TEST_F(SdlGame, WithNoDisplayAtAllTheGameEndsInsteadOfWaitingForKeysThatCannotCome) {
  unsetenv("SDL_VIDEODRIVER");  // DISPLAY and WAYLAND_DISPLAY are unset by the fixture
  EXPECT_EQ(Play({}), 1);
  EXPECT_EQ(messages, (Cues{"Hollenby: Cannot create the window: there is no display to show it on"}));
  EXPECT_TRUE(Heard(true).empty());
}

}  // namespace
