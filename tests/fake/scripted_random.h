// A random source for tests: hands out the values it is given, and counts its reseeds. A draw
// that was not scripted fails the test: the test did not foresee it.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "game/random.h"

namespace fake {

class ScriptedRandom final : public game::RandomSource {
 public:
  // The value r that makes DrawNumber(upper, lower) give `wanted`.
  static float ValueFor(int wanted, int upper, int lower) {
    return (static_cast<float>(wanted - lower) + 0.5f) / static_cast<float>(upper - lower + 1);
  }
  void NextTarget(int target) { values_.push_back(ValueFor(target, 10, 1)); }
  void NextWinCue(int digit) { values_.push_back(ValueFor(digit, 6, 1)); }

  void Randomize() override { ++reseeds_; }
  float Rnd() override {
    ++draws_;
    if (values_.empty()) {
      ADD_FAILURE() << "random draw " << draws_ << " was not scripted";
      return 0.0f;
    }
    const float value = values_.front();
    values_.pop_front();
    return value;
  }

  int Reseeds() const { return reseeds_; }
  int Draws() const { return draws_; }

 private:
  std::deque<float> values_;
  int reseeds_ = 0;
  int draws_ = 0;
};

}  // namespace fake
