// The tidy header: "RIFF", "WAVE", a 16-byte PCM or float format chunk and the data chunk's
// header. An extensible format is written as the plain one it names; SDL reads both the same.
#include "cues/tidy_wave.h"

#include <algorithm>

namespace cues {

namespace {

void Put16(std::uint8_t*& at, std::uint32_t value) {
  *at++ = static_cast<std::uint8_t>(value);
  *at++ = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t*& at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at, value >> 16);
}
void PutId(std::uint8_t*& at, const char* id) { at = std::copy(id, id + 4, at); }

void WriteHeader(std::uint8_t* at, const WaveLayout& layout) {
  // The walk holds the data to 64 MB, so every size fits 32 bits.
  const auto dataBytes = static_cast<std::uint32_t>(layout.dataBytes);
  PutId(at, "RIFF");
  Put32(at, static_cast<std::uint32_t>(kTidyHeaderBytes - 8) + dataBytes);
  PutId(at, "WAVE");
  PutId(at, "fmt ");
  Put32(at, 16);
  Put16(at, layout.isFloat ? 3 : 1);
  Put16(at, layout.channels);
  Put32(at, layout.rate);
  Put32(at, layout.rate * layout.frameBytes);
  Put16(at, layout.frameBytes);
  Put16(at, layout.bitsPerSample);
  PutId(at, "data");
  Put32(at, dataBytes);
}

}  // namespace

TidySpan MakeTidy(std::vector<std::uint8_t>& bytes, const WaveLayout& layout) {
  const auto dataOffset = static_cast<std::size_t>(layout.dataOffset);
  const auto dataBytes = static_cast<std::size_t>(layout.dataBytes);
  if (dataOffset < kTidyHeaderBytes) {
    std::vector<std::uint8_t> tidy(kTidyHeaderBytes + dataBytes);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset), dataBytes,
                tidy.begin() + kTidyHeaderBytes);
    bytes.swap(tidy);
    WriteHeader(bytes.data(), layout);
    return {0, kTidyHeaderBytes + dataBytes};
  }
  WriteHeader(bytes.data() + dataOffset - kTidyHeaderBytes, layout);
  return {dataOffset - kTidyHeaderBytes, kTidyHeaderBytes + dataBytes};
}

std::vector<std::uint8_t> TidyMono16(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  constexpr std::uint16_t kSampleBytes = 2;
  WaveLayout layout;
  layout.channels = 1;
  layout.rate = rate;
  layout.bitsPerSample = 16;
  layout.frameBytes = kSampleBytes;
  layout.dataOffset = kTidyHeaderBytes;  // room for the header, written in front of the samples
  layout.dataBytes = samples.size() * kSampleBytes;
  std::vector<std::uint8_t> bytes(kTidyHeaderBytes);
  bytes.reserve(kTidyHeaderBytes + layout.dataBytes);
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  (void)MakeTidy(bytes, layout);  // the samples start at the header's end: the span is the whole
  return bytes;
}

}  // namespace cues
