// What a cue file may be: the limits every cue is checked against before anything decodes it.
#pragma once

#include <cstdint>

namespace cues {

// A cue is a short spoken phrase; these leave ample room for one while keeping a hostile file
// from costing more than a few hundred megabytes to convert.
inline constexpr std::uint64_t kMaxCueBytes = 64ull * 1024 * 1024;  // 64 MB
inline constexpr std::uint32_t kMaxCueSeconds = 120;                // 2 minutes of sound
inline constexpr std::uint32_t kMinCueRate = 8000;                  // Hz
inline constexpr std::uint32_t kMaxCueRate = 192000;                // Hz
inline constexpr std::uint16_t kMaxCueChannels = 2;
// SDL stops its own chunk search after as many; a file with more is refused before SDL sees it.
inline constexpr std::uint32_t kMaxCueChunks = 10000;

}  // namespace cues
