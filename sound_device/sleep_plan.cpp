// The mixer posts an event at the end of a cue, so a wait for it sleeps until then or until a key.
#include "sound_device/sleep_plan.h"

#include <algorithm>

#include "sound_device/loss_rule.h"

namespace sound_device {

SleepPlan PlanCueChainSleep(const DeviceLook& look) {
  // Frames go out a period at a time, ahead of playing: within the final stretch, the callback
  // that hands over a cue's last sample is near. The event wait aims a little short of it, so
  // that it never turns into a string of tiny timeouts while the count of frames left stands.
  const int finalStretchMs = 3 * look.periodMs;
  // A device that has stalled takes nothing near its end: the wait stays on the window's events,
  // which the cue's end wakes too, so that a key is taken at once however long the stall lasts.
  if (look.stalled > finalStretchMs) return {kLookMs, false};
  if (look.cueEndSignal && look.left >= 0 && look.left <= finalStretchMs) {
    // The end is near: the loop sleeps on the callback's own signal, which wakes it directly
    // rather than through the window system, and handles what arrived meanwhile right after.
    return {look.left + kSafetyMs, true};
  }
  if (look.left < 0) return {kSafetyMs, false};
  const int ms = look.cueEndSignal ? look.left - 2 * look.periodMs : look.left + kSafetyMs;
  return {std::min(ms, kLookMs), false};  // the device's progress is looked at again by then
}

}  // namespace sound_device
