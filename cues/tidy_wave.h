// What SDL's WAV reader is handed: only what the walk checked. A file is turned, in memory, into
// a tidy one: a plain 44-byte header stating the sizes the walk found, then the whole frames, so
// that SDL can read it under its strictest settings whatever the original's header said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cues/riff_wave.h"

namespace cues {

inline constexpr std::size_t kTidyHeaderBytes = 44;

// Where the tidy file lies in the bytes.
struct TidySpan {
  std::size_t offset = 0;
  std::size_t bytes = 0;  // kTidyHeaderBytes + layout.dataBytes
};

// Rewrites bytes, which CheckWave accepted with layout, so that the span returned is a tidy WAV
// file of the same sound. The header goes over the bytes just before the samples, which are not
// copied; only a file whose samples come before its format chunk is rebuilt.
TidySpan MakeTidy(std::vector<std::uint8_t>& bytes, const WaveLayout& layout);

// A whole tidy file of 16-bit mono samples at rate, as the tools that write cues make them: the
// header MakeTidy writes, then the samples, little-endian.
std::vector<std::uint8_t> TidyMono16(const std::vector<std::int16_t>& samples, std::uint32_t rate);

}  // namespace cues
