// Looking at the open device for the event loop: its mixer read with the device locked, the signs
// of a lost device handed to the rule (loss_rule.h), the sleep a turn may take (sleep_plan.h),
// and, at an idle turn, the step of the adaptive period (adaptive_period.h).
#include "sound_device/event_loop_sound.h"

#include <SDL.h>

#include <cstring>

#include "sound_device/mixer.h"
#include "sound_device/open_sound.h"
#include "sound_device/sleep_plan.h"

namespace sound_device {

namespace {

// The name SDL gives the sink that PipeWire and PulseAudio make when no real output is left.
constexpr const char* kStandInSink = "Dummy Output";

// Where the output the game plays on goes away, PipeWire and PulseAudio (with module-always-sink,
// as desktops load it) move its stream to a stand-in sink that plays nowhere, and SDL opened on
// the default output tells nothing of it: only that some output went, and what is left.
bool RealOutputLeft() {
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name == nullptr || std::strcmp(name, kStandInSink) != 0) return true;
  }
  return false;
}

}  // namespace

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
  DeviceSigns signs;
  signs.stalledMs = watch_.Watched(SDL_GetTicks64(), look.stalled);
  signs.settled = look.settled;
  Sleep sleep;
  sleep.lost = DeviceLost(signs);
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

bool EventLoopSound::LostWithRemoved(std::uint32_t device) {
  if (open_ == nullptr) return false;
  DeviceSigns signs;
  signs.removed = device == open_->DeviceId();
  signs.realOutputLeft = signs.removed || RealOutputLeft();  // the list is read only when it decides
  return DeviceLost(signs);
}

void EventLoopSound::Hush() {
  if (open_ != nullptr) SDL_PauseAudioDevice(open_->DeviceId(), 1);
}

}  // namespace sound_device
