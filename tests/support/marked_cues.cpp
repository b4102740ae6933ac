// Sample i of cue k is 1000 + 1100 k + i: no silence inside a cue, no two cues alike, and a
// gap of 100 between cues that leaves room for rounding.
#include "tests/support/marked_cues.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/cue_catalogue.h"
#include "tests/support/cue_fixtures.h"

namespace fixtures {

namespace {

constexpr int kBase = 1000;
constexpr int kStride = 1100;
// The marked cues are 16-bit at the device's rate, which the loader copies exactly; a cue that
// went through SDL's float conversion could come out a step low, and would show here as cut.
constexpr int kTolerance = 0;

int FirstSampleOf(std::size_t cue) { return kBase + kStride * static_cast<int>(cue); }

}  // namespace

void WriteMarkedCues(const std::string& dir) {
  const auto& cues = core::AllCues();
  for (std::size_t k = 0; k < cues.size(); ++k) {
    fixtures::Bytes samples;
    for (int i = 0; i < kMarkedCueFrames; ++i) {
      const auto sample = fixtures::Le16(static_cast<std::uint32_t>(FirstSampleOf(k) + i));
      samples.insert(samples.end(), sample.begin(), sample.end());
    }
    const auto wav = fixtures::Riff(fixtures::Concat(
        {fixtures::Chunk("fmt ", fixtures::FormatBody(1, 1, 22050, 16)), fixtures::Chunk("data", samples)}));
    if (!fixtures::WriteFile(dir + "/" + cues[k], wav)) throw std::runtime_error("cannot write " + cues[k]);
  }
}

std::vector<HeardSegment> ReadMarkedOutput(const std::string& rawFile) {
  std::ifstream in(rawFile, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto sampleAt = [&](std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                     (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
  };
  const int cueCount = static_cast<int>(core::AllCues().size());

  std::vector<HeardSegment> heard;
  int cue = -1;  // the cue being read, or -1 in silence
  int expectedNext = 0;
  int frames = 0;
  bool inOrder = false;
  const auto close = [&] {
    if (cue >= 0)
      heard.push_back(
          {core::AllCues()[static_cast<std::size_t>(cue)], inOrder && frames == kMarkedCueFrames});
    cue = -1;
  };
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const int left = sampleAt(at), right = sampleAt(at + 2);
    if (left == 0 && right == 0) {
      close();
      continue;
    }
    const int k = (left - kBase + kTolerance) / kStride;
    const int index = left - FirstSampleOf(static_cast<std::size_t>(k));
    if (left < kBase - kTolerance || k >= cueCount || index >= kMarkedCueFrames + kTolerance)
      throw std::runtime_error("a sample of no cue in the output: " + std::to_string(left));
    const bool continues = k == cue && std::abs(index - expectedNext) <= kTolerance;
    if (!continues) {
      if (k == cue && index > kTolerance) {
        inOrder = false;  // a jump inside one cue
      } else {
        close();  // the next cue, possibly cutting this one off with no silence between
        cue = k;
        frames = 0;
        inOrder = index <= kTolerance;
      }
    }
    inOrder = inOrder && std::abs(left - right) <= kTolerance;
    ++frames;
    expectedNext = index + 1;
  }
  close();
  return heard;
}

}  // namespace fixtures
