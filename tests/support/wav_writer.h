// Writes small PCM WAV files for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// 16-bit PCM; samples interleaved when there are two channels. False if the file cannot be written.
bool WriteWav16(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& samples);

}  // namespace support
