// How long a turn of the event loop may sleep while the game waits for a cue's end, and on what:
// pure, over what the turn read of the open device.
#pragma once

#include <cstdint>

namespace sound_device {

// What a turn reads of the open device, with it locked; as it stands, no device is open.
struct DeviceLook {
  int periodMs = 0;           // the device's period, rounded up
  int left = -1;              // Mixer::MillisecondsLeft
  std::int64_t stalled = -1;  // Mixer::MillisecondsWithoutProgress
  bool settled = false;       // Mixer::DeviceSettled
  bool cueEndSignal = false;  // the mixer has its semaphore (Mixer::CueEndedSignal)
};

struct SleepPlan {
  int ms = -1;            // at most this long; -1: until an event comes
  bool onCueEnd = false;  // on the mixer's semaphore rather than on SDL's events
};

// The timeout of a wait for a cue's end is only a safety net, should the event that ends it be
// lost to a full queue.
inline constexpr int kSafetyMs = 50;

SleepPlan PlanCueChainSleep(const DeviceLook& look);

}  // namespace sound_device
