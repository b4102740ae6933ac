// Reads a cue file whole into memory without ever blocking on it: only a regular file is read
// (symbolic links are followed), and only up to the cue size limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cues {

// Reads the file called fileName, relative to the working directory. False with the reason, in
// words for the player, when it is missing, unreadable, not a regular file or too big.
[[nodiscard]] bool ReadCueFile(const std::string& fileName, std::vector<std::uint8_t>& bytes,
                               std::string& why);

}  // namespace cues
