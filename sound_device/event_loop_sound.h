// The sound device as the event loop sees it, in three verbs: how to sleep this turn and whether
// the device is lost (Before), whether an output SDL removed or added left the game without its
// sound (LostWithOutputChange), and silence as the display goes (Hush). The loop neither locks a
// device nor reads its mixer; the devices of this room tell this side which one is open.
#pragma once

#include <cstdint>

#include "sound_device/loss_rule.h"
#include "sound_device/sleep_plan.h"

struct SDL_semaphore;

namespace sound_device {

class DeviceProbe;
class OpenSound;

// The wait the event loop is about to sleep in.
enum class Turn {
  kCueChain,  // the game waits for a cue's end (Platform::ProcessEvents)
  kIdle,      // the game waits for a key (Platform::WaitForInput)
};

// How the event loop sleeps this turn.
struct Sleep {
  int ms = -1;  // at most this long; -1: until an event comes
  // Set: sleep on this signal rather than on SDL's events. The callback posts it as a cue's last
  // sample goes out, which wakes the loop directly rather than through the window system.
  SDL_semaphore* cueEnd = nullptr;
  bool lost = false;  // the device is lost: the game ends
};

class EventLoopSound {
 public:
  EventLoopSound();
  EventLoopSound(const EventLoopSound&) = delete;
  EventLoopSound& operator=(const EventLoopSound&) = delete;

  // The one look at the device per turn, before the loop sleeps. On an idle turn with nothing
  // sounding, the device may first move to its longer period.
  Sleep Before(Turn turn);
  // SDL removed (or added) the output device of that id (an output, not a capture device):
  // whether the game's sound went with it, or no real output is left.
  bool LostWithOutputChange(bool removed, std::uint32_t device);
  // Pauses the open device: the display is lost, and the report is given in silence.
  void Hush();

  // Probes every device opened after this call; for tests and measurements only.
  void SetProbe(DeviceProbe* probe) { probe_ = probe; }

  // For the devices of this room: the device opened last is the one watched.
  void Opened(OpenSound& sound) { open_ = &sound; }
  void Closed(const OpenSound& sound) {
    if (open_ == &sound) open_ = nullptr;
  }
  // The SDL event a device's mixer posts when a cue's last sample is out; (Uint32)-1 when SDL had
  // none left to give.
  std::uint32_t CueEndedEvent() const { return cueEndedEvent_; }
  DeviceProbe* ProbeOrNull() const { return probe_; }

 private:
  // forAWait: the cue-ended signal is about to be waited on, so stale posts are taken off it.
  // cueEnded gets the signal, null where there is none.
  DeviceLook LookAt(bool forAWait, SDL_semaphore*& cueEnded);

  OpenSound* open_ = nullptr;  // null while no device is open
  StallWatch watch_;
  bool outputWent_ = false;  // SDL has told of an output going since the start
  std::uint32_t cueEndedEvent_;
  DeviceProbe* probe_ = nullptr;
};

}  // namespace sound_device
