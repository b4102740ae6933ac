// The cue packs' mastering on made-up cues whose shape is known: where the speech is, how loud
// it is, what the pauses inside it are.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cue_level.h"
#include "cue_wav.h"

namespace {

using cue_tool::kRate;

std::size_t Samples(double ms) { return static_cast<std::size_t>(ms * kRate / 1000); }

// A "word": a 300 Hz tone of the given length and level, with 5 ms ramps.
void AppendWord(std::vector<std::int16_t>& x, double ms, double dbfs) {
  const std::size_t n = Samples(ms), ramp = Samples(5);
  const double amplitude = 32767 * std::pow(10, dbfs / 20);
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<double>(i);
    const double edge = std::min(
        {1.0, at / static_cast<double>(ramp), static_cast<double>(n - i) / static_cast<double>(ramp)});
    x.push_back(static_cast<std::int16_t>(amplitude * edge * std::sin(2 * M_PI * 300 * at / kRate)));
  }
}

void AppendSilence(std::vector<std::int16_t>& x, double ms) { x.resize(x.size() + Samples(ms), 0); }

// The longest run of samples under the audible level, in ms.
double LongestQuietMs(const std::vector<std::int16_t>& x) {
  const double level = 32768 * std::pow(10, cue_tool::kAudibleDbfs / 20);
  std::size_t run = 0, longest = 0;
  for (const auto v : x) {
    run = std::abs(v) < level ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return 1000.0 * double(longest) / kRate;
}

struct Spoken {
  const char* what;
  double lead_ms, word_dbfs, pause_ms, tail_ms;
  bool spike;  // a full-scale click in the middle of the first word
};

void PrintTo(const Spoken& spoken, std::ostream* out) { *out << spoken.what; }

class Mastering : public testing::TestWithParam<Spoken> {};

TEST_P(Mastering, TrimsToTheSpeechKeepsItsPauseAndSetsTheLoudnessUnderTheCeiling) {
  const Spoken& p = GetParam();
  std::vector<std::int16_t> spoken;
  AppendSilence(spoken, p.lead_ms);
  AppendWord(spoken, 250, p.word_dbfs);
  if (p.spike) spoken[Samples(p.lead_ms + 120)] = 32767;
  AppendSilence(spoken, p.pause_ms);
  AppendWord(spoken, 150, p.word_dbfs - 6);
  AppendSilence(spoken, p.tail_ms);

  const auto cue = cue_tool::Master(spoken);
  const auto levels = cue_tool::Measure(cue);
  ASSERT_TRUE(levels.audible);
  EXPECT_LE(levels.leadMs, 5.0);
  EXPECT_LE(levels.tailMs, 60.0);
  EXPECT_NEAR(levels.loudnessLufs, cue_tool::kTargetLufs, 0.1);
  EXPECT_LE(levels.peakDbfs, cue_tool::kPeakCeilingDbfs);
  // The pause between the words stays as it was, give or take the words' ramps.
  EXPECT_NEAR(LongestQuietMs(cue), p.pause_ms, 10.0);
  const double ms = 1000.0 * double(cue.size()) / kRate;
  EXPECT_LE(ms, 250 + p.pause_ms + 150 + cue_tool::kLeadInMs + cue_tool::kTailMs + 1);
}

INSTANTIATE_TEST_SUITE_P(Cues, Mastering,
                         testing::Values(Spoken{"quiet", 50, -30, 200, 350, false},
                                         Spoken{"loud", 0, -3, 120, 0, false},
                                         Spoken{"clicking", 30, -12, 300, 400, true},
                                         Spoken{"long_silences", 900, -20, 600, 2000, false}),
                         [](const testing::TestParamInfo<Spoken>& cue) { return cue.param.what; });

TEST(Mastering, RefusesACueWithNothingAudible) {
  std::vector<std::int16_t> hush(Samples(500), 50);  // about -56 dBFS
  EXPECT_THROW(cue_tool::Master(hush), std::runtime_error);
  EXPECT_FALSE(cue_tool::Measure(hush).audible);
}

TEST(CueWav, RoundTripsTheSamplesAndRefusesAnyOtherFormat) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("cue_master_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<std::int16_t> x;
  AppendWord(x, 100, -6);
  cue_tool::WriteWav(folder / "a.wav", x);
  EXPECT_EQ(cue_tool::ReadWav(folder / "a.wav"), x);

  std::string bytes;
  {
    std::ifstream in(folder / "a.wav", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[22] = 2;  // two channels
  std::ofstream(folder / "stereo.wav", std::ios::binary) << bytes;
  EXPECT_THROW(cue_tool::ReadWav(folder / "stereo.wav"), std::runtime_error);
  EXPECT_THROW(cue_tool::ReadWav(folder / "missing.wav"), std::runtime_error);
  std::filesystem::remove_all(folder);
}

}  // namespace
