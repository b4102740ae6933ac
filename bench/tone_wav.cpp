// The benchmarks' tone cues, written as the loader's tidy WAV files.
#include "bench/tone_wav.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "cues/tidy_wave.h"

namespace bench {

bool WriteToneWav(const std::string& path, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * kCueRate);
  std::vector<std::int16_t> samples(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Starts at a crest, so the onset is the first sample.
    const double phase = 2.0 * M_PI * 1000.0 * i / kCueRate;
    samples[i] = static_cast<std::int16_t>(16000.0 * std::cos(phase));
  }
  const std::vector<std::uint8_t> bytes = cues::TidyMono16(samples, kCueRate);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace bench
