// What a player hears of a cue, and the mastering that makes every cue of every pack alike:
// speech from (almost) the first sample, a short faded tail, the same EBU R 128 loudness and
// headroom under full scale.
#pragma once

#include <cstdint>
#include <vector>

namespace cue_tool {

// A sample is audible from this level on; below it the cue is treated as silence.
inline constexpr double kAudibleDbfs = -40.0;
// Every cue's loudness, in LUFS, whatever the language: changing the pack keeps the volume.
inline constexpr double kTargetLufs = -20.0;
// The highest sample allowed, so that nothing clips on the way to the device.
inline constexpr double kPeakCeilingDbfs = -1.0;
// Kept around the speech: a fade-in before the first audible sample, so that a quiet start of
// a word is not cut with a click, and after the last one, where the voice dies away.
inline constexpr double kLeadInMs = 3.0;
inline constexpr double kTailMs = 40.0;

struct Levels {
  double leadMs = 0;        // first sample to the first audible one
  double tailMs = 0;        // last audible sample to the end of the file
  double loudnessLufs = 0;  // EBU R 128, see Loudness()
  double peakDbfs = 0;      // highest sample
  bool audible = false;     // false: nothing reaches kAudibleDbfs (lead, tail and loudness unset)
};

// Integrated loudness (EBU R 128, libebur128) of samples in [-1, 1]. The meter gates blocks of
// 400 ms and a one-word cue is shorter, so the cue is measured as if played back to back for at
// least 3 s: the loudness of its own sound, the same way for a word and a welcome speech.
double Loudness(const std::vector<float>& samples);

Levels Measure(const std::vector<std::int16_t>& samples);

// The spoken cue, trimmed to kLeadInMs before its first and kTailMs after its last audible
// sample with raised-cosine fades there, at kTargetLufs, its peaks limited to kPeakCeilingDbfs.
// Throws std::runtime_error when nothing in it is audible.
std::vector<std::int16_t> Master(const std::vector<std::int16_t>& spoken);

}  // namespace cue_tool
