#include "cue_level.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "cue_wav.h"

namespace cue_tool {

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kMeasuredSeconds = 3.0;

double FromDb(double db) { return std::pow(10.0, db / 20.0); }
double ToDb(double amplitude) { return 20.0 * std::log10(amplitude); }
std::size_t Samples(double ms) { return static_cast<std::size_t>(std::lround(ms * kRate / 1000.0)); }
double Ms(std::size_t samples) { return 1000.0 * static_cast<double>(samples) / kRate; }

// The first and one past the last sample whose magnitude reaches the level, or {0, 0}.
template <typename T>
std::pair<std::size_t, std::size_t> AudibleSpan(const std::vector<T>& x, double level) {
  const auto loud = [level](T v) { return std::abs(static_cast<double>(v)) >= level; };
  const auto first = std::find_if(x.begin(), x.end(), loud);
  if (first == x.end()) return {0, 0};
  const auto last = std::find_if(x.rbegin(), x.rend(), loud);
  return {static_cast<std::size_t>(first - x.begin()), static_cast<std::size_t>(x.rend() - last)};
}

double PeakOf(const std::vector<float>& x) {
  double peak = 0;
  for (const float v : x) peak = std::max(peak, std::abs(static_cast<double>(v)));
  return peak;
}

// The samples from kLeadInMs before the span to kTailMs after it, times gain, faded in over the
// lead-in and out over the tail.
std::vector<float> Trimmed(const std::vector<float>& x, std::pair<std::size_t, std::size_t> span,
                           double gain) {
  const std::size_t start = span.first - std::min(span.first, Samples(kLeadInMs));
  const std::size_t end = std::min(x.size(), span.second + Samples(kTailMs));
  std::vector<float> y(x.begin() + static_cast<std::ptrdiff_t>(start),
                       x.begin() + static_cast<std::ptrdiff_t>(end));
  const auto ramp = [](std::size_t i, std::size_t n) {  // 0 before the first sample, 1 at n
    return 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / static_cast<double>(n));
  };
  const std::size_t in = span.first - start, out = end - span.second;
  for (std::size_t i = 0; i < y.size(); ++i) {
    double g = gain;
    if (i < in) g *= ramp(i + 1, in + 1);
    if (i >= y.size() - out) g *= ramp(y.size() - i, out + 1);
    y[i] = static_cast<float>(y[i] * g);
  }
  return y;
}

// Holds every sample at or under the ceiling by a gain that dips smoothly around the peaks above
// it: the least gain any sample within kLimiterMs needs, averaged over kLimiterMs. Every average
// is of values no higher than what the sample in the middle needs, so no sample passes the
// ceiling; the gain moves over 10 ms, too slowly to be heard as distortion.
constexpr double kLimiterMs = 10.0;

void Limit(std::vector<float>& y, double ceiling) {
  const std::size_t n = y.size(), half = Samples(kLimiterMs / 2);
  std::vector<double> least(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = std::abs(static_cast<double>(y[i]));
    if (a <= ceiling) continue;  // most samples: nothing to do around them
    for (std::size_t j = i - std::min(i, 2 * half); j < std::min(n, i + 2 * half + 1); ++j)
      least[j] = std::min(least[j], ceiling / a);
  }
  std::vector<double> sums(n + 1, 0.0);  // sums[i]: least[0] + ... + least[i - 1]
  for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + least[i];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i - std::min(i, half), hi = std::min(n, i + half + 1);
    y[i] = static_cast<float>(y[i] * (sums[hi] - sums[lo]) / static_cast<double>(hi - lo));
  }
}

}  // namespace

double Loudness(const std::vector<float>& samples) {
  if (samples.empty()) return -HUGE_VAL;
  const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(1, kRate, EBUR128_MODE_I), [](ebur128_state* s) { ebur128_destroy(&s); });
  if (!meter) throw std::runtime_error("libebur128: cannot start a loudness meter");
  for (std::size_t fed = 0; fed < static_cast<std::size_t>(kMeasuredSeconds * kRate); fed += samples.size()) {
    if (ebur128_add_frames_float(meter.get(), samples.data(), samples.size()) != EBUR128_SUCCESS)
      throw std::runtime_error("libebur128: cannot measure");
  }
  double lufs = -HUGE_VAL;
  if (ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS)
    throw std::runtime_error("libebur128: no loudness");
  return lufs;
}

Levels Measure(const std::vector<std::int16_t>& samples) {
  Levels levels;
  std::vector<float> x(samples.size());
  std::transform(samples.begin(), samples.end(), x.begin(),
                 [](std::int16_t v) { return static_cast<float>(v / kFullScale); });
  const double peak = PeakOf(x);
  levels.peakDbfs = peak > 0 ? ToDb(peak) : -HUGE_VAL;
  const auto [first, end] = AudibleSpan(x, FromDb(kAudibleDbfs));
  levels.audible = end > first;
  if (!levels.audible) return levels;
  levels.leadMs = Ms(first);
  levels.tailMs = Ms(samples.size() - end);
  levels.loudnessLufs = Loudness(x);
  return levels;
}

std::vector<std::int16_t> Master(const std::vector<std::int16_t>& spoken) {
  std::vector<float> x(spoken.size());
  std::transform(spoken.begin(), spoken.end(), x.begin(),
                 [](std::int16_t v) { return static_cast<float>(v / kFullScale); });
  // Where the speech is audible depends on the gain, and the gain on what is kept and on what
  // the limiter takes off the peaks: a few rounds settle all three.
  // Half a step of the 16-bit rounding below the ceiling, so that rounding cannot pass it.
  const double ceiling = FromDb(kPeakCeilingDbfs) - 0.5 / kFullScale;
  double gain = 1;
  std::vector<float> y;
  for (int round = 0; round < 6; ++round) {
    const auto span = AudibleSpan(x, FromDb(kAudibleDbfs) / gain);
    if (span.second <= span.first) throw std::runtime_error("nothing in it is audible");
    y = Trimmed(x, span, gain);
    Limit(y, ceiling);
    gain *= FromDb(kTargetLufs - Loudness(y));
  }
  std::vector<std::int16_t> out(y.size());
  std::transform(y.begin(), y.end(), out.begin(), [](float v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v * kFullScale), -32768L, 32767L));
  });
  return out;
}

}  // namespace cue_tool
