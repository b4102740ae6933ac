// The rule of a lost sound device.
#include "sound_device/loss_rule.h"

#include <algorithm>

namespace sound_device {

bool DeviceLost(const DeviceSigns& signs) {
  if (signs.removed || !signs.realOutputLeft) return true;
  return signs.stalledMs >= 0 && signs.stalledMs > (signs.settled ? kStallBoundMs : kStartBoundMs);
}

std::int64_t StallWatch::Watched(std::uint64_t nowMs, std::int64_t stalledMs) {
  // A gap of two sleeps' length between looks is a stretch the game was not running.
  if (nowMs - lastLookAt_ > static_cast<std::uint64_t>(kLookMs) * 2) watchedSince_ = nowMs;
  lastLookAt_ = nowMs;
  if (stalledMs < 0) return -1;
  return std::min(stalledMs, static_cast<std::int64_t>(nowMs - watchedSince_));
}

}  // namespace sound_device
