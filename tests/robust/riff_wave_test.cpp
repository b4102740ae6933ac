// CheckWave on its own: every malformed cue is refused for its own reason, every valid cue is
// accepted with the layout it was written with, and the edges of the limits hold.
#include "cues/riff_wave.h"

#include <gtest/gtest.h>

#include "cues/cue_limits.h"
#include "tests/robust/cue_fixtures.h"

namespace {

using fixtures::Bytes;

bool Check(const Bytes& bytes, cues::WaveLayout& layout, std::string& why) {
  return cues::CheckWave(bytes.data(), bytes.size(), layout, why);
}

TEST(CheckWave, RefusesEveryMalformedCueForItsOwnReason) {
  int checked = 0;
  for (const auto& cue : fixtures::MalformedCues()) {
    if (cue.place != fixtures::Place::kBytes) continue;
    SCOPED_TRACE(cue.name);
    cues::WaveLayout layout;
    std::string why;
    EXPECT_FALSE(Check(cue.bytes, layout, why));
    EXPECT_NE(why.find(cue.reason), std::string::npos) << why;
    ++checked;
  }
  EXPECT_GE(checked, 25);
}

TEST(CheckWave, AcceptsEveryValidCueWithItsLayout) {
  for (const auto& cue : fixtures::ValidCues()) {
    SCOPED_TRACE(cue.name);
    cues::WaveLayout layout;
    std::string why;
    ASSERT_TRUE(Check(fixtures::Wav(cue.spec), layout, why)) << why;
    EXPECT_EQ(layout.channels, cue.spec.channels);
    EXPECT_EQ(layout.rate, cue.spec.rate);
    EXPECT_EQ(layout.bitsPerSample, cue.spec.bits);
    EXPECT_EQ(layout.isFloat, cue.spec.tag == 3);
    EXPECT_EQ(layout.Frames(), fixtures::FramesOf(cue.spec));
    EXPECT_EQ(layout.dataOffset, cue.spec.extensible ? 68u : 44u);
  }
}

// Other chunks are stepped over, padded or not at the very end, and the RIFF size bounds the
// walk even when the file goes on.
TEST(CheckWave, StepsOverOtherChunksAndTrailingBytes) {
  const fixtures::WavSpec spec;
  const Bytes fmt = fixtures::Chunk("fmt ", fixtures::FormatBody(spec));
  const Bytes data = fixtures::Chunk("data", fixtures::Samples(spec));
  const Bytes cases[] = {
      fixtures::Riff(fixtures::Concat({fixtures::Chunk("LIST", fixtures::Text("odd")), fmt, data})),
      fixtures::Riff(fixtures::Concat({fmt, data, fixtures::Chunk("note", fixtures::Text("end"), false)})),
      fixtures::Concat({fixtures::Riff(fixtures::Concat({fmt, data})), fixtures::Text("trailing junk")}),
  };
  for (const auto& bytes : cases) {
    cues::WaveLayout layout;
    std::string why;
    EXPECT_TRUE(Check(bytes, layout, why)) << why;
    EXPECT_EQ(layout.Frames(), fixtures::FramesOf(spec));
  }
}

TEST(CheckWave, HoldsTheLimitsAtTheirEdges) {
  struct Edge {
    fixtures::WavSpec spec;
    bool accepted;
  };
  auto spec = [](std::uint32_t rate, double seconds) {
    fixtures::WavSpec s;
    s.bits = 8;
    s.rate = rate;
    s.seconds = seconds;
    return s;
  };
  const Edge edges[] = {
      {spec(cues::kMinCueRate, 0.01), true},
      {spec(cues::kMinCueRate - 1, 0.01), false},
      {spec(cues::kMaxCueRate, 0.01), true},
      {spec(cues::kMaxCueRate + 1, 0.01), false},
      {spec(8000, cues::kMaxCueSeconds), true},
      {spec(8000, cues::kMaxCueSeconds + 1.0 / 8000), false},
  };
  for (const auto& edge : edges) {
    SCOPED_TRACE(std::to_string(edge.spec.rate) + " Hz, " + std::to_string(edge.spec.seconds) + " s");
    cues::WaveLayout layout;
    std::string why;
    EXPECT_EQ(Check(fixtures::Wav(edge.spec), layout, why), edge.accepted) << why;
  }
}

TEST(CheckWave, RefusesMoreThanTheSizeLimitBeforeLookingInside) {
  std::string why;
  EXPECT_TRUE(cues::CheckCueSize(cues::kMaxCueBytes, why));
  EXPECT_FALSE(cues::CheckCueSize(cues::kMaxCueBytes + 1, why));
  EXPECT_EQ(why, "the file is 65 MB; cues may be at most 64 MB");
  EXPECT_FALSE(cues::CheckCueSize(300ull << 20, why));
  EXPECT_EQ(why, "the file is 300 MB; cues may be at most 64 MB");
}

// Every truncation of a good file is refused, none reads past the end (the sanitizer build
// would catch it), and none is taken for a shorter sound.
TEST(CheckWave, RefusesEveryTruncationOfAGoodFile) {
  fixtures::WavSpec spec;
  spec.seconds = 0.001;
  const Bytes whole = fixtures::Wav(spec);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    cues::WaveLayout layout;
    std::string why;
    EXPECT_FALSE(Check(cut, layout, why)) << size;
  }
}

}  // namespace
