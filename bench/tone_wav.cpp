// A minimal RIFF/WAVE writer for the benchmarks' tone cues.
#include "bench/tone_wav.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace bench {

namespace {

void Put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteToneWav(const std::string& path, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * kCueRate);
  std::vector<std::int16_t> samples(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Starts at a crest, so the onset is the first sample.
    const double phase = 2.0 * M_PI * 1000.0 * i / kCueRate;
    samples[i] = static_cast<std::int16_t>(16000.0 * std::cos(phase));
  }
  std::ofstream out(path, std::ios::binary);
  const std::uint32_t dataBytes = frames * 2;
  out.write("RIFF", 4);
  Put(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, kCueRate, 4);
  Put(out, kCueRate * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out.write("data", 4);
  Put(out, dataBytes, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(dataBytes));
  return static_cast<bool>(out);
}

}  // namespace bench
