// A cue pack whose every sample says which cue it belongs to and where in it, so that the
// device's output can be read back as a list of the cues heard, whole or cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

inline constexpr int kMarkedCueFrames = 1000;  // 45 ms at 22,050 Hz

// Writes all 27 cues of the catalogue into dir, 22,050 Hz 16-bit mono.
void WriteMarkedCues(const std::string& dir);

struct HeardSegment {
  std::string cue;
  bool whole = false;  // every sample of the cue, in order, both channels alike
};

// Reads raw 16-bit stereo device output back into the cues it holds, in order.
std::vector<HeardSegment> ReadMarkedOutput(const std::string& rawFile);

}  // namespace fixtures
