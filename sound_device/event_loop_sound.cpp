// Looking at the open device for the event loop: its mixer read with the device locked, the signs
// of a lost device handed to the rule (loss_rule.h), the sleep a turn may take (sleep_plan.h),
// and, at an idle turn, the step of the adaptive period (adaptive_period.h).
#include "sound_device/event_loop_sound.h"

#include <SDL.h>

#include "sound_device/mixer.h"
#include "sound_device/open_sound.h"
#include "sound_device/output_list.h"
#include "sound_device/server_probe.h"
#include "sound_device/sleep_plan.h"

namespace sound_device {

EventLoopSound::EventLoopSound() : cueEndedEvent_(SDL_RegisterEvents(1)) {}

DeviceLook EventLoopSound::LookAt(bool forAWait, SDL_semaphore*& cueEnded) {
  DeviceLook look;
  cueEnded = nullptr;
  if (open_ == nullptr) return look;
  SDL_LockAudioDevice(open_->DeviceId());
  const Mixer& mixer = open_->DeviceMixer();
  look.periodMs = open_->PeriodMilliseconds();
  look.left = mixer.MillisecondsLeft();
  look.stalled = mixer.MillisecondsWithoutProgress();
  look.settled = mixer.DeviceSettled();
  cueEnded = mixer.CueEndedSignal();
  look.cueEndSignal = cueEnded != nullptr;
  // The callback is held off, so a post still pending is from a cue that is over.
  if (forAWait && cueEnded != nullptr && look.left >= 0) {
    while (SDL_SemTryWait(cueEnded) == 0) {
    }
  }
  SDL_UnlockAudioDevice(open_->DeviceId());
  return look;
}

Sleep EventLoopSound::Before(Turn turn) {
  SDL_semaphore* cueEnded = nullptr;
  const DeviceLook look = LookAt(turn == Turn::kCueChain, cueEnded);
  DeviceFacts facts;
  facts.stalledMs = watch_.Watched(SDL_GetTicks64(), look.stalled);
  facts.settled = look.settled;
  if (NeedsServerAndOutputs(facts)) {
    facts.server = AskServer(SDL_GetCurrentAudioDriver(), [](const char* name) { return SDL_getenv(name); });
    facts.outputs = ListOutputs();
  }
  Sleep sleep;
  sleep.lost = Judge(facts) == Verdict::kLost;
  if (turn == Turn::kCueChain) {
    const SleepPlan plan = PlanCueChainSleep(look);
    sleep.ms = plan.ms;
    if (plan.onCueEnd) sleep.cueEnd = cueEnded;
    return sleep;
  }
  // A cue that nothing waits for is sounding: its progress is looked at while it does. Else
  // nothing sounds and no cue is due: the one time the device may move to its longer period.
  if (look.stalled >= 0) {
    sleep.ms = kLookMs;
  } else if (open_ != nullptr) {
    const PeriodStep step = NextPeriodStep(open_->SignsForAMove());
    if (step.kind == PeriodStep::Kind::kMove) open_->MoveToLongerPeriod();
    if (step.kind == PeriodStep::Kind::kAskAgainInMs) sleep.ms = step.ms;
  }
  return sleep;
}

bool EventLoopSound::LostWithOutputChange(bool removed, std::uint32_t device) {
  if (open_ == nullptr) return false;
  // Where the output the game plays on goes, PipeWire and PulseAudio (with module-always-sink, as
  // desktops load it) move its stream to a stand-in that plays nowhere, and SDL, opened on the
  // default output, tells only that some output went and, where the stand-in comes after it
  // (PipeWire), that one came.
  outputWent_ = outputWent_ || removed;
  DeviceFacts facts;
  facts.ourDeviceRemoved = removed && device == open_->DeviceId();
  facts.anOutputRemoved = outputWent_;
  facts.outputs = ListOutputs();
  return Judge(facts) == Verdict::kLost;
}

void EventLoopSound::Hush() {
  if (open_ != nullptr) SDL_PauseAudioDevice(open_->DeviceId(), 1);
}

}  // namespace sound_device
