// Cue files through the game's loader: cues/ reads a file and walks its chunks as the game
// does, and writes the tidy header the game hands SDL, which is the canonical one.
#include "cue_wav.h"

#include <fstream>
#include <stdexcept>

#include "cues/cue_read.h"
#include "cues/riff_wave.h"
#include "cues/tidy_wave.h"

namespace cue_tool {

namespace {

constexpr std::uint16_t kBits = 16;
constexpr std::uint16_t kSampleBytes = kBits / 8;

}  // namespace

std::vector<std::int16_t> ReadWav(const std::filesystem::path& file) {
  const auto fail = [&](const std::string& what) { return std::runtime_error(file.string() + ": " + what); };
  // The loader's own word for a missing file speaks of the game's folder.
  std::error_code error;
  if (!std::filesystem::exists(file, error)) throw fail("there is no such file");
  std::vector<std::uint8_t> bytes;
  cues::WaveLayout layout;
  std::string why;
  if (!cues::ReadCueFile(file.string(), bytes, why) ||
      !cues::CheckWave(bytes.data(), bytes.size(), layout, why))
    throw fail(why);
  if (layout.isFloat || layout.channels != 1 || layout.rate != kRate || layout.bitsPerSample != kBits)
    throw fail("not 16-bit PCM mono at 22,050 Hz");
  std::vector<std::int16_t> samples(static_cast<std::size_t>(layout.dataBytes / kSampleBytes));
  const std::uint8_t* at = bytes.data() + layout.dataOffset;
  for (auto& sample : samples) {
    sample = static_cast<std::int16_t>(at[0] | (at[1] << 8));
    at += kSampleBytes;
  }
  return samples;
}

void WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples) {
  const std::vector<std::uint8_t> bytes = cues::TidyMono16(samples, kRate);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace cue_tool
