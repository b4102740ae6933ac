// Turns a cue file into samples the mixer can play: read it safely, check its chunks, decode it
// with SDL from memory and convert every sample to the device's format.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cues {
class OpenCueFile;
}

namespace sound_device {

// A cue's samples as the mixer plays them: 16-bit at the device's rate, interleaved. A mono cue
// keeps its one channel, which the mixer plays to both sides: half the room of a stereo copy.
struct CueSamples {
  std::vector<std::int16_t> samples;
  std::size_t channels = 0;  // 1, or the device's
  std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
  bool operator==(const CueSamples&) const = default;
};

// Decodes the bytes of a WAV file and converts them to the device's format, which must be
// 16-bit. samples gets the cue's samples, at least one frame; false with the reason, in
// words for the player, when the bytes are not a cue that can be played.
[[nodiscard]] bool DecodeCue(std::vector<std::uint8_t> bytes, const SDL_AudioSpec& device,
                             CueSamples& samples, std::string& why);

// Reads the WAV file called fileName from the working directory and decodes it as DecodeCue.
[[nodiscard]] bool LoadCueSamples(const std::string& fileName, const SDL_AudioSpec& device,
                                  CueSamples& samples, std::string& why);

// Reads the cue file already opened and checked (cues/cue_read.h) and decodes it as DecodeCue.
[[nodiscard]] bool LoadOpenedCue(cues::OpenCueFile& file, const SDL_AudioSpec& device, CueSamples& samples,
                                 std::string& why);

// Keeps the memory of conversions going back to the system as each block is freed: glibc gives a
// freed block back at once only if it was mapped on its own, and raises the size for that to the
// largest such block freed, so that after the longest cue's conversion the cue files read and
// SDL's decoded copies would stay resident once freed. Held at glibc's starting size, each large
// block comes and goes on its own; they are made once per cue, as it is converted, never on the
// audio thread. Nothing elsewhere than on glibc.
void KeepConversionMemoryReturnable();

}  // namespace sound_device
