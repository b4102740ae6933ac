// The one WAV format the cue packs are made in: 16-bit PCM, one channel, 22,050 Hz, which is
// what espeak-ng writes. Files are read and checked by the game's own loader (cues/), so that a
// file the tool takes is one the game takes too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cue_tool {

inline constexpr int kRate = 22050;

// The samples of a 22,050 Hz 16-bit mono PCM file; throws std::runtime_error naming the file
// and what is wrong with it for anything else.
std::vector<std::int16_t> ReadWav(const std::filesystem::path& file);

// Writes the samples as a canonical 44-byte-header WAV file; throws std::runtime_error on failure.
void WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples);

}  // namespace cue_tool
