// Random draws: reseeded from the clock before every draw, scaled to a whole number.
#include "game/random.h"

#include <chrono>
#include <cmath>

namespace game {

void ClockRandom::Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  std::seed_seq seed{static_cast<std::uint32_t>(nanoseconds),
                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanoseconds) >> 32)};
  engine_.seed(seed);
}

float ClockRandom::Rnd() {
  // 24 random bits make every float in [0, 1) with the same spacing, and never 1.0, which
  // std::generate_canonical<float> can return.
  const auto bits = static_cast<std::uint32_t>(engine_() >> 8);
  return static_cast<float>(bits) * 0x1.0p-24f;
}

std::int16_t ScaleDraw(std::int16_t upper, std::int16_t lower, float r) {
  const auto span = static_cast<std::int16_t>(upper - lower + 1);
  return static_cast<std::int16_t>(std::floor(static_cast<double>(span) * r + lower));
}

std::int16_t DrawNumber(RandomSource& random, std::int16_t upper, std::int16_t lower) {
  random.Randomize();
  return ScaleDraw(upper, lower, random.Rnd());
}

}  // namespace game
