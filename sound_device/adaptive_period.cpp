// The periods on each driver, late callbacks counted in a sliding window, and the step between
// cues.
#include "sound_device/adaptive_period.h"

#include <cstddef>
#include <cstring>

namespace sound_device {

namespace {

bool Is(const char* driver, const char* name) { return driver != nullptr && std::strcmp(driver, name) == 0; }

int OnTheDriversGrid(int frames, const char* driver) {
  if (!Is(driver, "pipewire")) return frames;
  int power = 1;
  while (power * 2 <= frames) power *= 2;
  return power;
}

}  // namespace

int PeriodFramesAt(int rate, int framesAtBaseRate) {
  const long long scaled = static_cast<long long>(framesAtBaseRate) * rate;
  return static_cast<int>((scaled + kBaseRate / 2) / kBaseRate);
}

int PeriodFramesFor(int rate, const char* driver) {
  return OnTheDriversGrid(
      PeriodFramesAt(rate, Is(driver, "directsound") ? kDirectSoundPeriodFrames : kDevicePeriodFrames),
      driver);
}

int StartPeriodFramesFor(int rate, const char* driver, bool onEveryDriver) {
  if (onEveryDriver) return PeriodFramesAt(rate, kShortPeriodFrames);
  if (!Is(driver, "pulseaudio") && !Is(driver, "pipewire")) return PeriodFramesFor(rate, driver);
  return OnTheDriversGrid(PeriodFramesAt(rate, kShortPeriodFrames), driver);
}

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

int MillisecondsStillGoingOut(std::int64_t sinceMs) {
  return sinceMs >= 0 && sinceMs < kOutputBufferMs ? static_cast<int>(kOutputBufferMs - sinceMs) : 0;
}

PeriodStep NextPeriodStep(const PeriodSigns& signs) {
  // Only between cues: a move reopens the device, which would cut a sounding cue.
  if (!signs.mayMove || signs.cueSounding || !signs.callbacksLate) return {};
  if (const int stillGoingOut = MillisecondsStillGoingOut(signs.sinceCueRanOut); stillGoingOut > 0)
    return {PeriodStep::Kind::kAskAgainInMs, stillGoingOut};
  return {PeriodStep::Kind::kMove, 0};
}

}  // namespace sound_device
