// The pause-or-loss rule.
#include "sound_device/stall_rule.h"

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
  // After so long a stall only a listening server earns more waiting; kUnknown counts as a loss.
  return facts.server == ServerAnswer::kListens ? Verdict::kWait : Verdict::kLost;
}

}  // namespace sound_device
