// Counting late callbacks in a sliding window.
#include "sound_device/late_callbacks.h"

#include <cstddef>

namespace sound_device {

void LateCallbacks::Restart(std::int64_t periodUs) {
  *this = LateCallbacks{};
  periodUs_ = periodUs;
}

void LateCallbacks::Called(std::int64_t nowUs) {
  const std::int64_t interval = nowUs - lastUs_;
  lastUs_ = nowUs;
  if (seen_ < kFreshCallbacks) {
    ++seen_;  // the first one has no interval at all
    return;
  }
  if (periodUs_ <= 0 || interval * 2 <= periodUs_ * 3) return;
  ++lateCount_;
  recent_[static_cast<std::size_t>(next_)] = nowUs;
  next_ = (next_ + 1) % kLateToTrip;
  // The next slot to write holds the earliest of the last kLateToTrip late callbacks.
  if (lateCount_ >= kLateToTrip && nowUs - recent_[static_cast<std::size_t>(next_)] < kWindowUs)
    tripped_ = true;
}

}  // namespace sound_device
