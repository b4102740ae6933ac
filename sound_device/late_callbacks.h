// Whether the audio callback comes late often enough that the machine cannot keep a short period
// fed. The sound server holds about one period of the game's output, so a callback more than one
// and a half periods after the one before is about where a gap begins; a burst of them shows a
// machine that is busy now, where a lone one is a hiccup an idle machine has too.
#pragma once

#include <array>
#include <cstdint>

namespace sound_device {

class LateCallbacks {
 public:
  // The first callbacks of a fresh stream come as the sound server settles, at intervals of
  // their own: they are not counted.
  static constexpr int kFreshCallbacks = 16;
  // This many late callbacks within kWindowUs trip it (the reason: BENCHMARKS.md, "The adaptive
  // period").
  static constexpr int kLateToTrip = 3;
  static constexpr std::int64_t kWindowUs = 2'000'000;

  // A fresh stream whose callbacks are due every periodUs.
  void Restart(std::int64_t periodUs);
  // A callback at nowUs, on a clock that never steps back.
  void Called(std::int64_t nowUs);
  // Whether a burst was seen since the stream started; it stays tripped until Restart.
  bool Tripped() const { return tripped_; }
  int LateCount() const { return lateCount_; }

 private:
  std::int64_t periodUs_ = 0;
  std::int64_t lastUs_ = 0;
  int seen_ = 0;  // callbacks since Restart, counted up to kFreshCallbacks
  int lateCount_ = 0;
  std::array<std::int64_t, kLateToTrip> recent_{};  // the latest late callbacks, a ring
  int next_ = 0;
  bool tripped_ = false;
};

}  // namespace sound_device
