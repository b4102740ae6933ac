// The pause-or-loss rule, and the stall watch.
#include "sound_device/loss_rule.h"

#include <algorithm>

namespace sound_device {

namespace {

bool OnlyStandInsListed(const ListedOutputs& outputs) { return outputs.real == 0 && outputs.standIns > 0; }

}  // namespace

bool NeedsServerAndOutputs(const DeviceFacts& facts) {
  return facts.stalledMs > (facts.settled ? kStallAskMs : kStartAskMs);
}

Verdict Judge(const DeviceFacts& facts) {
  if (facts.ourDeviceRemoved) return Verdict::kLost;
  if (facts.anOutputRemoved && OnlyStandInsListed(facts.outputs)) return Verdict::kLost;
  if (!NeedsServerAndOutputs(facts)) return Verdict::kWait;
  if (facts.server == ServerAnswer::kGone || facts.outputs.real == 0) return Verdict::kLost;
  return facts.server == ServerAnswer::kListens ? Verdict::kWait : Verdict::kLost;
}

std::int64_t StallWatch::Watched(std::uint64_t nowMs, std::int64_t stalledMs) {
  // A gap of two sleeps' length between looks is a stretch the game was not running.
  if (nowMs - lastLookAt_ > static_cast<std::uint64_t>(kLookMs) * 2) watchedSince_ = nowMs;
  lastLookAt_ = nowMs;
  if (stalledMs < 0) return -1;
  return std::min(stalledMs, static_cast<std::int64_t>(nowMs - watchedSince_));
}

}  // namespace sound_device
