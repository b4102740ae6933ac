// One clock for every in-process timestamp (SDL's performance counter), and the translation of
// SDL's millisecond event timestamps onto it.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace bench {

inline std::uint64_t Now() { return SDL_GetPerformanceCounter(); }

// Milliseconds between two performance-counter readings.
double Ms(std::uint64_t from, std::uint64_t to);

// SDL stamps events with SDL_GetTicks(), whole milliseconds since SDL started. Calibrate() finds
// where those milliseconds begin on the performance counter (to a few microseconds), so that a
// counter reading can be told in fractional SDL ticks.
class TickClock {
 public:
  void Calibrate();
  double TicksAt(std::uint64_t counter) const;

 private:
  double originCounter_ = 0;  // the counter reading at SDL tick 0
};

}  // namespace bench
