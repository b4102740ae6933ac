// A canonical 44-byte WAV header followed by little-endian 16-bit samples.
#include "tests/support/wav_writer.h"

#include <fstream>

namespace support {

namespace {

void Put32(std::ofstream& out, std::uint32_t value) {
  // Shifting picks the bytes lowest first, so the file is little-endian whatever the host's own
  // byte order.
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put16(std::ofstream& out, std::uint16_t value) {
  out.put(static_cast<char>(value & 0xFF));
  out.put(static_cast<char>(value >> 8));
}

}  // namespace

bool WriteWav16(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  // Both channels' values are already counted in samples, so channels plays no part here.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
  out.write("RIFF", 4);
  // The size leaves out the 8 bytes of the tag and of this field: three samples give 36 + 6 = 42.
  Put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<std::uint16_t>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  for (const std::int16_t sample : samples) Put16(out, static_cast<std::uint16_t>(sample));
  // A failed open makes every later write do nothing, so one check here reports it.
  return static_cast<bool>(out);
}

}  // namespace support
