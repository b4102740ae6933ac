// A cue over the size limit met in the middle of a game: the game has played "sorry.wav", and
// the first high hint ends it with the report that names the cue and the limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/program_end.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

TEST(OversizedCue, EndsTheGameAtTheHintWithTheLimitInTheReport) {
  fixtures::TempDir dir;
  fixtures::UseHeadlessSdl(dir / "out.raw", -1);
  fixtures::WavSpec spec;
  spec.seconds = 0.02;
  for (const char* name : {"selected.wav", "sorry.wav", "low.wav"})
    ASSERT_TRUE(fixtures::WriteFile(dir / name, fixtures::Wav(spec)));
  for (int n = 1; n <= 10; ++n)
    ASSERT_TRUE(fixtures::WriteFile(dir / (std::to_string(n) + ".wav"), fixtures::Wav(spec)));
  std::string why;
  const auto& sparse =
      *std::find_if(fixtures::MalformedCues().begin(), fixtures::MalformedCues().end(),
                    [](const fixtures::MalformedCue& cue) { return cue.place == fixtures::Place::kSparse; });
  ASSERT_TRUE(fixtures::PlaceCue(sparse, dir.Path(), "high.wav", why)) << why;
  fixtures::WorkingDirectory cwd(dir.Path());

  fixtures::Rig rig;
  rig.Start();  // the welcome and the first game: the hidden number is 6
  for (int i = 0; i < 9; ++i) rig.Form().KeyDown(core::kKeyUp);  // 10 selected
  try {
    rig.Form().KeyDown(core::kKeyEnter);  // 10 is above 6: sorry, then the high hint
    ADD_FAILURE() << "the game went on without its high hint";
  } catch (const core::ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.report, "Cannot play cue \"high.wav\": " + sparse.reason);
  }
  const auto& started = rig.Observed().cuesStarted;
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back(), "sorry.wav");
  EXPECT_EQ(rig.Form().State().TriesLeft, 3);  // the try was not counted: the game ended first
}

}  // namespace
