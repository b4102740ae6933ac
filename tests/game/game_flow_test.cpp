// Whole games on the fake platform: guesses, hints, the question, cut-offs and the end.
#include <gtest/gtest.h>

#include "core/keys.h"
#include "tests/fake/run_game.h"

namespace {

using fake::FakePlatform;
using fake::ScriptedRandom;
using Cues = std::vector<std::string>;

// Runs the whole program on a virtual clock, with keys pressed either at set moments or as soon as
// the game idles, and compares the timeline of cues heard. Random values are queued in the order
// the game draws them: a hidden number, a win cue if that game is won, then the next hidden
// number. A run whose script is used up gives no exit status; a run that ends the program gives
// one. The tests keep the fake's default cue length, so expected moments follow from counting
// cues.
constexpr auto kUp = core::kKeyUp;
constexpr auto kDown = core::kKeyDown;
constexpr auto kEnter = core::kKeyEnter;
constexpr auto kEscape = core::kKeyEscape;

// Every cue lasts a second, so start-up ends and the first game waits for keys at 3 s. A key at
// that very moment still falls inside "1.wav" and is dropped.
constexpr fake::Millis kFirstIdle = 3000;
// They start at 0, 1000 and 2000 ms. The last two are heard again whenever a new game begins.
const Cues kStartup{"welcome.wav", "selected.wav", "1.wav"};

Cues After(const Cues& first, const Cues& more) {
  Cues all = first;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The count goes down only on a matching name, so occurrence 1 means the second time the cue was
// heard. The reference points into the platform's timeline: call this after the run, while the
// platform still lives. A cue that was not heard throws, which fails the test.
const fake::Heard& Find(const FakePlatform& platform, const std::string& cue, int occurrence = 0) {
  for (const auto& heard : platform.Timeline())
    if (heard.cue == cue && occurrence-- == 0) return heard;
  throw std::runtime_error(cue + " was not heard");
}

class GameFlow : public ::testing::Test {
 protected:
  fake::Outcome Run() { return fake::RunGame(platform, random); }
  FakePlatform platform;
  ScriptedRandom random;
};

// Whole games to the question (or on to a key after a wrong guess), where the script ends with
// the game waiting for the next key.
TEST(GameFlowTable, GuessesHintsAndTheQuestion) {
  const struct {
    const char* name;
    int target;
    int winCue;  // 0: no win
    std::initializer_list<core::KeyCode> keys;
    Cues heard;  // after the start-up cues
  } cases[] = {
      {"a right guess on the third try still wins",
       3,
       4,
       {kEnter, kUp, kEnter, kUp, kEnter},
       {"sorry.wav", "low.wav", "2.wav", "sorry.wav", "low.wav", "3.wav", "correct.wav", "win4.wav",
        "playagain.wav", "yes.wav"}},
      {"three wrong guesses of the same number end the game",
       10,
       0,
       {kEnter, kEnter, kEnter},
       {"sorry.wav", "low.wav", "sorry.wav", "low.wav", "sorry.wav", "low.wav", "GameOver.wav",
        "playagain.wav", "yes.wav"}},
      {"with the hidden number one every wrong guess is high",
       1,
       0,
       {kUp, kEnter, kUp, kUp, kEnter, kEnter},
       {"2.wav", "sorry.wav", "high.wav", "3.wav", "4.wav", "sorry.wav", "high.wav", "sorry.wav", "high.wav",
        "GameOver.wav", "playagain.wav", "yes.wav"}},
      {"a wrong guess keeps the selected number",
       2,
       0,
       {kUp, kUp, kUp, kEnter, kUp},  // guess 4, then move on
       {"2.wav", "3.wav", "4.wav", "sorry.wav", "high.wav", "5.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    ScriptedRandom random;
    random.NextTarget(c.target);
    // Queued after the hidden number, because the game draws it later, at the right guess.
    if (c.winCue != 0) random.NextWinCue(c.winCue);
    platform.PressWhenIdle(c.keys);

    EXPECT_FALSE(fake::RunGame(platform, random).status) << "the game waits for the next key";

    EXPECT_EQ(platform.CuesHeard(), After(kStartup, c.heard));
    // The last case stops in the middle of a game, on "5.wav", and has no question to check.
    if (c.heard.back() == "yes.wav") {
      EXPECT_TRUE(platform.Timeline().back().whole) << "nothing cut the question's yes";
    }
  }
}

TEST_F(GameFlow, ANumbersCueIsCutOffByTheNextKey) {
  // Two Ups make the guess 3, wrong against 9, so no win cue has to be scripted and Enter leads
  // straight to "sorry.wav".
  random.NextTarget(9);
  platform.PressAt(kFirstIdle + 100, kUp);
  platform.PressAt(kFirstIdle + 200, kUp);     // "2.wav" still sounds
  platform.PressAt(kFirstIdle + 300, kEnter);  // and so does "3.wav"

  EXPECT_FALSE(Run().status);

  const auto& two = Find(platform, "2.wav");
  const auto& three = Find(platform, "3.wav");
  EXPECT_FALSE(two.whole);
  EXPECT_EQ(two.end, kFirstIdle + 200);
  EXPECT_FALSE(three.whole);
  EXPECT_EQ(Find(platform, "sorry.wav").start, kFirstIdle + 300) << "Enter is taken at once";
}

TEST_F(GameFlow, HoldingUpStepsToTenAndThenRepeatsTen) {
  random.NextTarget(4);
  // The presses span 30 to 360 ms after the first idle moment, well inside one cue's second, so
  // each press cuts off the cue before it. Nine of them reach ten and three more repeat it.
  for (int i = 1; i <= 12; ++i) platform.PressAt(kFirstIdle + 30 * i, kUp);  // auto-repeat

  EXPECT_FALSE(Run().status);

  Cues expected = kStartup;
  for (int n = 2; n <= 10; ++n) expected.push_back(std::to_string(n) + ".wav");
  expected.insert(expected.end(), {"10.wav", "10.wav", "10.wav"});  // held past ten
  // An assertion that stops the test, since the loop below relies on these positions: index 3 is
  // the first cue after start-up, and the last cue is left out because no key follows it.
  ASSERT_EQ(platform.CuesHeard(), expected);
  for (std::size_t i = 3; i + 1 < platform.Timeline().size(); ++i)
    EXPECT_FALSE(platform.Timeline()[i].whole) << platform.Timeline()[i].cue;
  EXPECT_TRUE(platform.Timeline().back().whole);
}

TEST_F(GameFlow, KeysAtTheSeamOfTwoWaitedCuesAreDropped) {
  // Had the early Up been kept, the later one would give "3.wav" as well; had the early Enter been
  // kept, "sorry.wav" would be heard.
  random.NextTarget(4);
  platform.PressAt(1000, kUp);     // "welcome.wav" ends and "selected.wav" begins
  platform.PressAt(2000, kEnter);  // "selected.wav" ends and "1.wav" begins
  platform.PressWhenIdle({kUp});

  EXPECT_FALSE(Run().status);

  EXPECT_EQ(platform.CuesHeard(), After(kStartup, {"2.wav"}));
}

TEST_F(GameFlow, TheQuestionsYesIsCutOffByDownAndAnotherKeyDuringNoIsDropped) {
  random.NextTarget(1);
  random.NextWinCue(2);
  // Win at 3 s: "correct.wav", "win2.wav", "playagain.wav", then "yes.wav" from 6 s.
  platform.PressWhenIdle({kEnter, kDown, kEnter});
  // Down arrives at 6000 ms, so "no.wav" lasts until 7000. If this Up were taken, the answer would
  // be yes again and the last Enter would start a new game in place of "thanks.wav".
  platform.PressAt(6500, kUp);  // during the waited "no.wav"

  const auto outcome = Run();

  // Checked first, because reading an empty optional below would be undefined.
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(*outcome.status, 0);
  EXPECT_EQ(platform.CuesHeard(),
            After(kStartup, {"correct.wav", "win2.wav", "playagain.wav", "yes.wav", "no.wav", "thanks.wav"}));
  EXPECT_FALSE(Find(platform, "yes.wav").whole);
  EXPECT_TRUE(Find(platform, "no.wav").whole);
  EXPECT_TRUE(Find(platform, "thanks.wav").whole);
  EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(GameFlow, EnterStraightAwayInTheQuestionStartsAFreshGame) {
  random.NextTarget(1);
  random.NextWinCue(6);
  // Drawn when Enter accepts the new game. The guesses there are 1, 2 and 2, all below 7, so each
  // hint is "low.wav".
  random.NextTarget(7);
  // Win, play again, then three wrong guesses: the new game has its own three tries.
  platform.PressWhenIdle({kEnter, kEnter, kEnter, kUp, kEnter, kEnter});

  EXPECT_FALSE(Run().status);

  EXPECT_EQ(platform.CuesHeard(),
            After(kStartup, {"correct.wav", "win6.wav", "playagain.wav", "yes.wav", "selected.wav", "1.wav",
                             "sorry.wav", "low.wav", "2.wav", "sorry.wav", "low.wav", "sorry.wav", "low.wav",
                             "GameOver.wav", "playagain.wav", "yes.wav"}));
  EXPECT_EQ(random.Draws(), 3) << "two hidden numbers and one win cue";
  EXPECT_EQ(random.Reseeds(), 4) << "at start-up and before every draw";
}

TEST_F(GameFlow, TheWinCueFollowsTheDraw) {
  random.NextTarget(1);
  random.NextWinCue(2);
  // One again, so that the third Enter, pressed with the selection at 1, wins the second game at
  // once.
  random.NextTarget(1);
  random.NextWinCue(5);
  platform.PressWhenIdle({kEnter, kEnter, kEnter});

  EXPECT_FALSE(Run().status);

  // Each game's win cue is the one drawn for it, in the order drawn.
  EXPECT_EQ(platform.CuesHeard(),
            After(kStartup, {"correct.wav", "win2.wav", "playagain.wav", "yes.wav", "selected.wav", "1.wav",
                             "correct.wav", "win5.wav", "playagain.wav", "yes.wav"}));
}

TEST(GameEnd, EscapeEndsAtOnceWhereverItComes) {
  // A win at 3000 ms is followed by three waited cues, so the question's yes sounds from 6000 and
  // Escape at 6500 falls within it. With Down and Enter, "no.wav" takes 6000 to 7000 and
  // "thanks.wav" starts at 7000, so 7500 falls within the thanks.
  const struct {
    const char* when;
    int target;
    std::initializer_list<core::KeyCode> idleKeys;
    fake::Millis escapeAt;
    Cues heard;
  } cases[] = {
      {"during a hint's sorry", 5, {kEnter}, kFirstIdle + 500, After(kStartup, {"sorry.wav"})},
      {"during thanks",
       1,
       {kEnter, kDown, kEnter},
       7500,
       After(kStartup, {"correct.wav", "win1.wav", "playagain.wav", "yes.wav", "no.wav", "thanks.wav"})},
      {"in the question",
       1,
       {kEnter},
       6500,
       After(kStartup, {"correct.wav", "win1.wav", "playagain.wav", "yes.wav"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    FakePlatform platform;
    ScriptedRandom random;
    random.NextTarget(c.target);
    // The first case never wins and leaves this value unused, which the random source allows.
    random.NextWinCue(1);
    platform.PressWhenIdle(c.idleKeys);
    // Escape needs a set moment: an idle key is delivered only when the game waits for the player,
    // never in the middle of a waited cue.
    platform.PressAt(c.escapeAt, kEscape);

    const auto outcome = fake::RunGame(platform, random);

    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, 0);
    EXPECT_EQ(platform.CuesHeard(), c.heard);
    EXPECT_EQ(platform.Timeline().back().end, c.escapeAt) << "the last cue is cut off at once";
    EXPECT_FALSE(platform.Timeline().back().whole);
    EXPECT_FALSE(platform.DeviceOpen());
  }
}

TEST_F(GameFlow, AMissingHintEndsTheProgramWhenItIsDue) {
  random.NextTarget(1);
  // Start-up still succeeds without this file; its absence shows only when a guess of 2 against 1
  // calls for the hint, after "sorry.wav" has played out.
  platform.RemoveCue("high.wav");
  platform.PressWhenIdle({kUp, kEnter});

  const auto outcome = Run();

  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(*outcome.status, 1);
  EXPECT_EQ(platform.CuesHeard(), After(kStartup, {"2.wav", "sorry.wav"}));
  EXPECT_TRUE(Find(platform, "sorry.wav").whole);
  EXPECT_EQ(platform.Messages(), (Cues{"Hollenby: Cannot play cue \"high.wav\": no such file"}));
}

}  // namespace
