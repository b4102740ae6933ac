// Turns a cue file into samples the mixer can play: read, decode, convert.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Loads the WAV file called fileName (looked up in the working directory) and converts it to the
// device's format, which must be 16-bit. frames gets the interleaved samples; false with the
// reason when the file cannot be played.
[[nodiscard]] bool LoadCueFrames(const std::string& fileName, const SDL_AudioSpec& device,
                                 std::vector<std::int16_t>& frames, std::string& why);

}  // namespace platform
