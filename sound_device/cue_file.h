// Turns a cue file into samples the mixer can play: read it safely, check its chunks, decode it
// with SDL from memory and convert every sample to the device's format.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes the bytes of a WAV file and converts them to the device's format, which must be
// 16-bit. frames gets the interleaved samples, at least one frame; false with the reason, in
// words for the player, when the bytes are not a cue that can be played.
[[nodiscard]] bool DecodeCue(std::vector<std::uint8_t> bytes, const SDL_AudioSpec& device,
                             std::vector<std::int16_t>& frames, std::string& why);

// Reads the WAV file called fileName from the working directory and decodes it as DecodeCue.
[[nodiscard]] bool LoadCueFrames(const std::string& fileName, const SDL_AudioSpec& device,
                                 std::vector<std::int16_t>& frames, std::string& why);

}  // namespace platform
