// The key dispatcher, state by state and key by key: which cues it asks for and what it leaves.
#include <gtest/gtest.h>

#include <tuple>

#include "game/game.h"
#include "tests/fake/recording_host.h"
#include "tests/fake/scripted_random.h"

namespace {

using core::KeyCode;
using fake::Asked;

// Drives game::Game directly, with a host that only records and scripted random draws, so no clock
// runs and a cue counts as sounding only while a test sets busy. Reach brings a fresh game to one
// of these setups by real key presses and clears the record of cues, so that what is compared
// afterwards comes from the key under test. The table test then presses one key per row; the other
// tests walk the selection along its range and check the hints.
enum class Setup { kWaitedCueSounding, kGame, kQuestionYes, kQuestionNo };

// There is no default case, so a compiler can warn when a new setup has no name.
const char* NameOf(Setup setup) {
  switch (setup) {
    case Setup::kWaitedCueSounding: return "a waited cue sounds";
    case Setup::kGame: return "game";
    case Setup::kQuestionYes: return "question, yes chosen";
    case Setup::kQuestionNo: return "question, no chosen";
  }
  return "?";
}

// Selected, TriesLeft, AskAgain, AnswerYes.
using Visible = std::tuple<int, int, bool, bool>;

// The order must match Visible: two ints and two bools stand side by side, and a swapped pair
// would still compile.
Visible VisibleState(const game::GameState& s) { return {s.Selected, s.TriesLeft, s.AskAgain, s.AnswerYes}; }

// The same digit as the hidden number in the game setup, so its row shows that typing the answer
// is no guess.
constexpr KeyCode kDigit5 = core::kKeyDigit0 + 5;

struct Row {
  Setup setup;
  KeyCode key;
  std::vector<Asked> cues;  // asked for by this key
  bool ends;                // the program ends
  Visible after;            // the state left behind, when it does not end
};

const Visible kGameAtOne{1, 3, false, false};
// The question is reached by a right first guess, which leaves all three tries in the count.
const Visible kAskedYes{1, 3, true, true};
const Visible kAskedNo{1, 3, true, false};

// The game starts with the hidden number 5 (1 for the question, reached by a right guess).
const Row kRows[] = {
    {Setup::kWaitedCueSounding, core::kKeyEscape, {}, true, {}},
    {Setup::kWaitedCueSounding, core::kKeyEnter, {}, false, kGameAtOne},
    {Setup::kWaitedCueSounding, core::kKeyUp, {}, false, kGameAtOne},
    {Setup::kWaitedCueSounding, core::kKeyDown, {}, false, kGameAtOne},
    {Setup::kWaitedCueSounding, core::kKeyLetterA, {}, false, kGameAtOne},

    {Setup::kGame, core::kKeyEscape, {}, true, {}},
    {Setup::kGame, core::kKeyEnter, {{"sorry.wav", true}, {"low.wav", true}}, false, {1, 2, false, false}},
    {Setup::kGame, core::kKeyUp, {{"2.wav", false}}, false, {2, 3, false, false}},
    {Setup::kGame, core::kKeyDown, {{"1.wav", false}}, false, kGameAtOne},
    {Setup::kGame, core::kKeyLetterA, {}, false, kGameAtOne},
    {Setup::kGame, core::kKeySpace, {}, false, kGameAtOne},
    {Setup::kGame, core::kKeyLeft, {}, false, kGameAtOne},
    {Setup::kGame, core::kKeyRight, {}, false, kGameAtOne},
    {Setup::kGame, kDigit5, {}, false, kGameAtOne},
    {Setup::kGame, core::kKeyNone, {}, false, kGameAtOne},

    {Setup::kQuestionYes, core::kKeyEscape, {}, true, {}},
    {Setup::kQuestionYes,
     core::kKeyEnter,
     {{"selected.wav", true}, {"1.wav", true}},
     false,
     {1, 3, false, true}},
    {Setup::kQuestionYes, core::kKeyUp, {{"yes.wav", true}}, false, kAskedYes},
    {Setup::kQuestionYes, core::kKeyDown, {{"no.wav", true}}, false, kAskedNo},
    {Setup::kQuestionYes, core::kKeySpace, {}, false, kAskedYes},
    {Setup::kQuestionYes, core::kKeyLeft, {}, false, kAskedYes},

    {Setup::kQuestionNo, core::kKeyEscape, {}, true, {}},
    {Setup::kQuestionNo, core::kKeyEnter, {{"thanks.wav", true}}, true, {}},
    {Setup::kQuestionNo, core::kKeyUp, {{"yes.wav", true}}, false, kAskedYes},
    {Setup::kQuestionNo, core::kKeyDown, {{"no.wav", true}}, false, kAskedNo},
    {Setup::kQuestionNo, core::kKeyLetterA, {}, false, kAskedNo},
    {Setup::kQuestionNo, core::kKeyRight, {}, false, kAskedNo},
};

void Reach(Setup setup, game::Game& game, fake::RecordingHost& host, fake::ScriptedRandom& random) {
  const bool question = setup == Setup::kQuestionYes || setup == Setup::kQuestionNo;
  // The selection starts at 1, so a hidden 1 lets Enter win at once, while a hidden 5 makes that
  // same Enter a wrong, low guess.
  random.NextTarget(question ? 1 : 5);
  game.StartGame();
  if (question) {
    // Both values are queued before the Enter, since the win cue is drawn while that key is
    // handled. The 7 is used only if a row then accepts a new game; left over, it does no harm, as
    // only a draw with no value fails.
    random.NextWinCue(3);
    random.NextTarget(7);           // for the new game, should the answer start one
    game.KeyDown(core::kKeyEnter);  // a right guess opens the question
  }
  if (setup == Setup::kQuestionNo) game.KeyDown(core::kKeyDown);
  // Set last: while the host reports a waited cue, the game drops keys other than Escape, and the
  // presses above would be lost.
  host.busy = setup == Setup::kWaitedCueSounding;
  host.asked.clear();
}

TEST(Dispatcher, ActsByStateAndKeyAsTheTableSays) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(NameOf(row.setup)) + ", key " + std::to_string(row.key));
    fake::RecordingHost host;
    fake::ScriptedRandom random;
    game::Game game(host, random);
    Reach(row.setup, game, host, random);

    bool ended = false;
    // The host ends the program by throwing, which unwinds out of KeyDown. This catch is how a row
    // learns that the program ended.
    try {
      game.KeyDown(row.key);
    } catch (const fake::Stopped&) {
      ended = true;
    }

    EXPECT_EQ(ended, row.ends);
    EXPECT_EQ(host.asked, row.cues);
    // Reach clears only the cues, so this counts stops from the start of the row and also shows
    // that the setup stopped nothing.
    EXPECT_EQ(host.stops, row.key == core::kKeyEscape ? 1 : 0) << "Escape stops the cue first";
    if (!row.ends) {
      EXPECT_EQ(VisibleState(game.State()), row.after);
    }
    // The pans of the setup's own cues are still in this list and are checked too.
    for (const auto pan : host.pans) EXPECT_EQ(pan, 0);
  }
}

TEST(Dispatcher, UpAndDownStayWithinOneToTenAndAnnounceEvenWithoutAMove) {
  fake::RecordingHost host;
  fake::ScriptedRandom random;
  game::Game game(host, random);
  Reach(Setup::kGame, game, host, random);

  // Nine presses go from 1 to 10; the last two cannot move and announce ten again, which gives
  // eleven cues.
  for (int i = 0; i < 11; ++i) game.KeyDown(core::kKeyUp);
  EXPECT_EQ(game.State().Selected, 10);
  std::vector<Asked> expected;
  for (int n = 2; n <= 10; ++n) expected.push_back({std::to_string(n) + ".wav", false});
  expected.push_back({"10.wav", false});
  expected.push_back({"10.wav", false});
  EXPECT_EQ(host.asked, expected);

  host.asked.clear();
  for (int i = 0; i < 10; ++i) game.KeyDown(core::kKeyDown);
  EXPECT_EQ(game.State().Selected, 1);
  EXPECT_EQ(host.asked.back(), (Asked{"1.wav", false}));
  // Going down from 10, the cues at indexes 0 to 8 are 9 to 1, so index 8 is the first arrival at
  // 1 and index 9 the press that could not move.
  EXPECT_EQ(host.asked[8], (Asked{"1.wav", false}));
  EXPECT_EQ(host.asked.size(), 10u);
}

TEST(Dispatcher, TheHintComparesTheGuessWithTheHiddenNumber) {
  // Guesses one step to either side of the hidden number, and both ends of the range; none is
  // equal, as a right guess would need a win cue scripted.
  const struct {
    int target;
    int selected;
    const char* hint;
  } cases[] = {{5, 6, "high.wav"}, {5, 4, "low.wav"},  {1, 10, "high.wav"},
               {10, 9, "low.wav"}, {10, 1, "low.wav"}, {1, 2, "high.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + " against " + std::to_string(c.target));
    fake::RecordingHost host;
    fake::ScriptedRandom random;
    game::Game game(host, random);
    random.NextTarget(c.target);
    game.StartGame();
    // One Up fewer than the number wanted, because the selection starts at 1: for 6, five presses.
    for (int n = 1; n < c.selected; ++n) game.KeyDown(core::kKeyUp);
    host.asked.clear();

    game.KeyDown(core::kKeyEnter);

    EXPECT_EQ(host.asked, (std::vector<Asked>{{"sorry.wav", true}, {c.hint, true}}));
    EXPECT_EQ(game.State().Selected, c.selected) << "a wrong guess leaves the selection";
  }
}

}  // namespace
