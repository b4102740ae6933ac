// Looking at the open device for the event loop: its mixer read with the device locked, the signs
// of a lost device handed to the rule (loss_rule.h), and the sleep a turn may take.
#include "sound_device/event_loop_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "sound_device/mixer.h"
#include "sound_device/open_sound.h"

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

// The timeout of a wait for a cue's end is only a safety net, should the event that ends it be
// lost to a full queue.
constexpr int kSafetyMs = 50;

}  // namespace

// What a turn needs to know of the open device, read with it locked.
struct EventLoopSound::Look {
  int periodMs = 0;
  int left = -1;                   // Mixer::MillisecondsLeft
  std::int64_t stalled = -1;       // Mixer::MillisecondsWithoutProgress
  bool settled = false;            // Mixer::DeviceSettled
  SDL_semaphore* ended = nullptr;  // Mixer::CueEndedSignal
};

EventLoopSound::EventLoopSound() : cueEndedEvent_(SDL_RegisterEvents(1)) {}

EventLoopSound::Look EventLoopSound::LookAt(bool forAWait) {
  Look look;
  if (open_ == nullptr) return look;
  SDL_LockAudioDevice(open_->DeviceId());
  const Mixer& mixer = open_->DeviceMixer();
  look.periodMs = open_->PeriodMilliseconds();
  look.left = mixer.MillisecondsLeft();
  look.stalled = mixer.MillisecondsWithoutProgress();
  look.settled = mixer.DeviceSettled();
  look.ended = mixer.CueEndedSignal();
  // The callback is held off, so a post still pending is from a cue that is over.
  if (forAWait && look.ended != nullptr && look.left >= 0) {
    while (SDL_SemTryWait(look.ended) == 0) {
    }
  }
  SDL_UnlockAudioDevice(open_->DeviceId());
  return look;
}

Sleep EventLoopSound::Before(Turn turn) {
  const Look look = LookAt(turn == Turn::kCueChain);
  DeviceSigns signs;
  signs.stalledMs = watch_.Watched(SDL_GetTicks64(), look.stalled);
  signs.settled = look.settled;
  Sleep sleep;
  sleep.lost = DeviceLost(signs);
  if (turn == Turn::kIdle) {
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
  // Frames go out a period at a time, ahead of playing: within the final stretch, the callback
  // that hands over a cue's last sample is near. The event wait aims a little short of it, so
  // that it never turns into a string of tiny timeouts while the count of frames left stands.
  const int finalStretchMs = 3 * look.periodMs;
  if (look.ended != nullptr && look.left >= 0 && look.left <= finalStretchMs) {
    // The end is near: the loop sleeps on the callback's own signal, and handles what arrived
    // meanwhile right after.
    sleep.cueEnd = look.ended;
    sleep.ms = look.left + kSafetyMs;
    return sleep;
  }
  sleep.ms = kSafetyMs;
  if (look.left >= 0) {
    sleep.ms = look.ended != nullptr ? look.left - 2 * look.periodMs : look.left + kSafetyMs;
    sleep.ms = std::min(sleep.ms, kLookMs);  // the device's progress is looked at again by then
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
