// Writes the test cues the benchmarks play: a steady tone from the very first sample.
#pragma once

#include <string>

namespace bench {

inline constexpr int kCueRate = 22050;

// A 22,050 Hz, 16-bit mono WAV file of a 1 kHz tone at half scale; false when it cannot be written.
bool WriteToneWav(const std::string& path, double seconds);

}  // namespace bench
