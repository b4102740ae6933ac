// Performance-counter arithmetic and the SDL tick calibration.
#include "bench/clock.h"

#include <algorithm>
#include <limits>

namespace bench {

namespace {
double Frequency() { return static_cast<double>(SDL_GetPerformanceFrequency()); }
}  // namespace

double Ms(std::uint64_t from, std::uint64_t to) {
  return (static_cast<double>(to) - static_cast<double>(from)) * 1000.0 / Frequency();
}

void TickClock::Calibrate() {
  // Spin across a few tick edges: the first counter reading that sees a new tick is just after
  // the edge, so the smallest origin over several edges is the closest.
  double best = std::numeric_limits<double>::max();
  for (int edge = 0; edge < 20; ++edge) {
    const Uint64 start = SDL_GetTicks64();
    Uint64 ticks = start;
    std::uint64_t counter = 0;
    while (ticks == start) {
      counter = Now();
      ticks = SDL_GetTicks64();
    }
    best = std::min(best, static_cast<double>(counter) - static_cast<double>(ticks) * Frequency() / 1000.0);
  }
  originCounter_ = best;
}

double TickClock::TicksAt(std::uint64_t counter) const {
  return (static_cast<double>(counter) - originCounter_) * 1000.0 / Frequency();
}

}  // namespace bench
