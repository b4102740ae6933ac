// What a cue file may be: the limits every cue is checked against before anything decodes it.
#pragma once

#include <cstdint>

namespace cues {

// A cue is a short spoken phrase; these leave ample room for one while keeping a hostile file
// from costing more than a few hundred megabytes to convert.
inline constexpr std::uint64_t kMaxCueBytes = 64ull * 1024 * 1024;  // 64 MB
inline constexpr std::uint32_t kMaxCueSeconds = 120;                // 2 minutes of sound
// SDL reads and converts any rate from 1 Hz; above 192,000 Hz its conversion buffer for a
// 2-minute cue would pass 400 MB (it holds 16 bytes per 8-bit mono frame), so the cap stays.
inline constexpr std::uint32_t kMinCueRate = 1;       // Hz
inline constexpr std::uint32_t kMaxCueRate = 192000;  // Hz
// SDL 2.26 mixes 1 to 8 channels down to the device's two, and refuses 9 or more.
inline constexpr std::uint16_t kMaxCueChannels = 8;

}  // namespace cues
