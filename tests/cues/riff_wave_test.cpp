// CheckWave and MakeTidy on their own: every malformed cue is refused for its own reason, every
// valid cue is accepted with the layout it was written with, every untidy file is read as the
// tidy file of the same sound, and the edges of the limits hold.
#include "cues/riff_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cues/cue_limits.h"
#include "cues/tidy_wave.h"
#include "tests/support/cue_fixtures.h"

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
    EXPECT_EQ(why, cue.reason);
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

// The samples an untidy file holds, byte for byte: those of its tidy twin.
TEST(CheckWave, ReadsEveryUntidyFileAsItsTidyTwin) {
  for (const auto& cue : fixtures::QuirkCues()) {
    SCOPED_TRACE(cue.name);
    cues::WaveLayout untidy;
    cues::WaveLayout tidy;
    std::string why;
    ASSERT_TRUE(Check(cue.bytes, untidy, why)) << why;
    ASSERT_TRUE(Check(cue.reference, tidy, why)) << why;
    EXPECT_EQ(untidy.channels, tidy.channels);
    EXPECT_EQ(untidy.rate, tidy.rate);
    EXPECT_EQ(untidy.bitsPerSample, tidy.bitsPerSample);
    ASSERT_EQ(untidy.dataBytes, tidy.dataBytes);
    ASSERT_LE(untidy.dataOffset + untidy.dataBytes, cue.bytes.size());
    const auto samples = cue.bytes.begin() + static_cast<std::ptrdiff_t>(untidy.dataOffset);
    EXPECT_TRUE(std::equal(samples, samples + static_cast<std::ptrdiff_t>(untidy.dataBytes),
                           cue.reference.begin() + static_cast<std::ptrdiff_t>(tidy.dataOffset)));
  }
}

// What SDL is handed: the same tidy file for an untidy one as for its twin, and a tidy file as
// it stands.
TEST(MakeTidy, WritesTheSameTidyFileForAnUntidyOneAsForItsTwin) {
  auto tidied = [](Bytes bytes) {
    cues::WaveLayout layout;
    std::string why;
    EXPECT_TRUE(Check(bytes, layout, why)) << why;
    const cues::TidySpan span = cues::MakeTidy(bytes, layout);
    EXPECT_EQ(span.bytes, cues::kTidyHeaderBytes + layout.dataBytes);
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(span.offset);
    return Bytes(from, from + static_cast<std::ptrdiff_t>(span.bytes));
  };
  for (const auto& cue : fixtures::QuirkCues()) {
    SCOPED_TRACE(cue.name);
    EXPECT_EQ(tidied(cue.bytes), tidied(cue.reference));
  }
  const Bytes tidy = fixtures::Wav(fixtures::WavSpec{});
  EXPECT_EQ(tidied(tidy), tidy);
}

// The file the tools write: read back by the walk as 16-bit mono at its rate, holding its samples
// in order, extremes included, and tidy as it stands.
TEST(MakeTidy, TidyMono16IsReadBackAsItsSamples) {
  const std::vector<std::vector<std::int16_t>> sounds = {{0}, {1, -1, 32767, -32768, 258}};
  for (const std::uint32_t rate : {22050u, 48000u}) {
    for (const auto& samples : sounds) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << samples.size() << " samples");
      Bytes bytes = cues::TidyMono16(samples, rate);
      ASSERT_EQ(bytes.size(), cues::kTidyHeaderBytes + 2 * samples.size());
      cues::WaveLayout layout;
      std::string why;
      ASSERT_TRUE(Check(bytes, layout, why)) << why;
      EXPECT_FALSE(layout.isFloat);
      EXPECT_EQ(layout.channels, 1);
      EXPECT_EQ(layout.rate, rate);
      EXPECT_EQ(layout.bitsPerSample, 16);
      EXPECT_EQ(layout.dataOffset, cues::kTidyHeaderBytes);
      ASSERT_EQ(layout.Frames(), samples.size());
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t at = cues::kTidyHeaderBytes + 2 * i;
        EXPECT_EQ(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)), samples[i]) << "sample " << i;
      }
      const Bytes before = bytes;
      const cues::TidySpan span = cues::MakeTidy(bytes, layout);
      EXPECT_EQ(span.offset, 0u);
      EXPECT_EQ(bytes, before);
    }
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
  auto channels = [](std::uint16_t count) {
    fixtures::WavSpec s;
    s.channels = count;
    s.seconds = 0.01;
    return s;
  };
  const Edge edges[] = {
      {spec(cues::kMinCueRate, 3), true},
      {spec(cues::kMinCueRate - 1, 3), false},
      {spec(cues::kMaxCueRate, 0.01), true},
      {spec(cues::kMaxCueRate + 1, 0.01), false},
      {spec(8000, cues::kMaxCueSeconds), true},
      {spec(8000, cues::kMaxCueSeconds + 1.0 / 8000), false},
      {channels(1), true},
      {channels(cues::kMaxCueChannels), true},
      {channels(cues::kMaxCueChannels + 1), false},
  };
  for (const auto& edge : edges) {
    SCOPED_TRACE(std::to_string(edge.spec.rate) + " Hz, " + std::to_string(edge.spec.channels) +
                 " channels, " + std::to_string(edge.spec.seconds) + " s");
    cues::WaveLayout layout;
    std::string why;
    EXPECT_EQ(Check(fixtures::Wav(edge.spec), layout, why), edge.accepted) << why;
  }
}

TEST(CheckWave, RefusesMoreThanTheSizeLimitBeforeLookingInside) {
  std::string why;
  EXPECT_TRUE(cues::CheckCueSize(cues::kMaxCueBytes, why));
  EXPECT_FALSE(cues::CheckCueSize(cues::kMaxCueBytes + 1, why));
  const std::string fix = ": shorten it, or lower its rate, for example with `sox in.wav -r 22050 out.wav`";
  EXPECT_EQ(why, "the file is 65 MB; cues may be at most 64 MB" + fix);
  EXPECT_FALSE(cues::CheckCueSize(300ull << 20, why));
  EXPECT_EQ(why, "the file is 300 MB; cues may be at most 64 MB" + fix);
}

// A good file cut anywhere is refused while its header is cut, and plays the whole frames left
// once the samples are reached; none is read past its end (the sanitizer build would catch it).
TEST(CheckWave, PlaysTheWholeFramesLeftOfAGoodFileCutAnywhere) {
  fixtures::WavSpec spec;
  spec.seconds = 0.001;
  const Bytes whole = fixtures::Wav(spec);
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    cues::WaveLayout layout;
    std::string why;
    const std::uint64_t frames = size < 44 ? 0 : (size - 44) / 2;
    EXPECT_EQ(Check(cut, layout, why), frames > 0) << why;
    EXPECT_EQ(layout.Frames(), frames);
  }
}

}  // namespace
