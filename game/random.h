// The random draws of the game: hidden numbers and win cues.
#pragma once

#include <cstdint>
#include <random>

namespace game {

// A generator of single-precision values uniform in [0, 1), reseeded from the time of day.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Randomize() = 0;  // reseed from the time-of-day clock
  virtual float Rnd() = 0;       // 0 <= r < 1
};

// The generator the program uses: a Mersenne twister seeded from the wall clock in nanoseconds.
class ClockRandom final : public RandomSource {
 public:
  void Randomize() override;
  float Rnd() override;

 private:
  std::mt19937 engine_;
};

// The integer from lower to upper inclusive that r stands for; the upper bound comes first.
std::int16_t ScaleDraw(std::int16_t upper, std::int16_t lower, float r);

// Reseeds, then draws an integer from lower to upper inclusive.
std::int16_t DrawNumber(RandomSource& random, std::int16_t upper, std::int16_t lower);

}  // namespace game
