// Walks the RIFF chunks of a WAV file held in memory and checks its layout against the cue
// limits. The file's real length is trusted over every size field in it, so that nothing later
// reads or allocates more than the file holds. Pure: no SDL, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cues {

// The one sound a WAV file holds, as the walk found it.
struct WaveLayout {
  bool isFloat = false;             // 32-bit IEEE float samples; otherwise integer PCM
  std::uint16_t channels = 0;       // 1 to kMaxCueChannels
  std::uint32_t rate = 0;           // sample frames per second
  std::uint16_t bitsPerSample = 0;  // 8, 16, 24 or 32
  std::uint16_t frameBytes = 0;     // bytes of one sample frame (the block alignment)
  std::uint64_t dataOffset = 0;     // where the samples start in the file
  std::uint64_t dataBytes = 0;      // whole frames only, all inside the file
  std::uint64_t Frames() const { return frameBytes == 0 ? 0 : dataBytes / frameBytes; }
};

// True when the bytes are a little-endian RIFF (or RF64) WAVE file with a format chunk and a
// data chunk describing uncompressed sound within the limits of cue_limits.h. Untidy files are
// read as careful readers do: a wrong, zero or placeholder RIFF size is ignored; a data size
// that is a placeholder or runs past the end means "to the end of the file"; a partial last
// frame is dropped; a missing pad byte after an odd-sized chunk is recognised; whatever follows
// the sound is ignored. Otherwise false and the reason, in words for the player, with a way to
// mend the file where there is one.
[[nodiscard]] bool CheckWave(const std::uint8_t* bytes, std::size_t size, WaveLayout& layout,
                             std::string& why);

// False with the reason when a file of this many bytes is too big to be a cue.
[[nodiscard]] bool CheckCueSize(std::uint64_t bytes, std::string& why);

// "300 MB": a size in whole megabytes, rounded up, for reports.
std::string Megabytes(std::uint64_t bytes);

}  // namespace cues
