// The callbacks' times, late ones counted on the performance counter.
#include "sound_device/callback_times.h"

namespace sound_device {

namespace {

std::int64_t NowMicroseconds() {
  static const Uint64 perSecond = SDL_GetPerformanceFrequency();
  const Uint64 now = SDL_GetPerformanceCounter();
  return static_cast<std::int64_t>(now / perSecond * 1'000'000 + now % perSecond * 1'000'000 / perSecond);
}

}  // namespace

void CallbackTimes::Called() {
  lastAt_ = SDL_GetTicks64();
  if (callbacks_ < 2) ++callbacks_;
  late_.Called(NowMicroseconds());
}

void CallbackTimes::NewStream(std::int64_t periodUs) {
  callbacks_ = 0;
  late_.Restart(periodUs);
}

}  // namespace sound_device
