/*
 * Converts between 16-bit mono WAV files and sample vectors, passing through a byte string that
 * holds the whole file either way. Reading walks the chunks in file order and returns at the first
 * data chunk, which must follow an accepted format chunk; writing emits a fixed header, then the
 * samples. The helpers build and split integers byte by byte, so the little-endian layout holds
 * whatever the host's byte order.
 */
#include "wav_mono16.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cue_tool {

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::vector<std::int16_t> ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto fail = [&](const std::string& what) { return std::runtime_error(file.string() + ": " + what); };
  if (bytes.size() < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    throw fail("not a RIFF WAVE file");
  bool haveFormat = false;
  // Requiring a whole 8-byte chunk header keeps the size read in bounds and means body never
  // exceeds the file length, so the subtraction below cannot wrap.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = Le32(data + at + 4);
    const std::size_t body = at + 8;
    // espeak-ng may leave a streaming size in the header: what is in the file is what counts.
    const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (available < 16) throw fail("its format chunk is short");
      if (Le16(data + body) != 1 || Le16(data + body + 2) != 1 || Le32(data + body + 4) != kRate ||
          Le16(data + body + 14) != 16)
        throw fail("not 16-bit PCM mono at 22,050 Hz");
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (!haveFormat) throw fail("its data comes before its format");
      // An odd trailing byte is dropped: 5 available bytes give 2 samples, and an empty chunk
      // gives an empty vector.
      std::vector<std::int16_t> samples(available / 2);
      for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(Le16(data + body + 2 * i));
      return samples;
    }
    // Chunks are padded to even length: size 5 with body at 20 puts the next header at 26.
    at = body + size + (size & 1);
  }
  throw fail("has no data chunk");
}

void WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so 3 samples give 36 + 6 = 42.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);  // bytes per second
  Put16(out, 2);          // bytes per frame
  Put16(out, 16);         // bits per sample
  out += "data";
  Put32(out, dataBytes);
  for (const std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
  std::ofstream of(file, std::ios::binary | std::ios::trunc);
  of.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed open or write leaves the stream in a failed state, so this one check catches both.
  if (!of.flush()) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace cue_tool
