// Whether the game's sound device is lost or only paused: the one rule, pure, over what the event
// loop's side of the device (event_loop_sound.cpp) has seen of it, and the watch that tells how
// long a stall was seen. A desktop pauses its sound for seconds on ordinary days (a headset
// changing profile, a resume from suspend, a suspended sink, a stopped server); the game waits
// those out and ends only for a device that is gone.
#pragma once

#include <cstdint>

#include "sound_device/server_probe.h"

namespace sound_device {

// How long the event loop sleeps, at most, while a cue sounds: the device's progress is looked at
// again by then.
inline constexpr int kLookMs = 250;

// The outputs SDL lists. A list may be empty with a real output playing (SDL's pipewire driver
// lists no sink without a description), so only a list of stand-ins alone tells that none is left.
struct ListedOutputs {
  int real = 0;
  int standIns = 0;  // sinks a server makes to play nowhere when no real output is left
};

struct DeviceFacts {
  bool ourDeviceRemoved = false;  // SDL told that the device the game opened went
  bool anOutputRemoved = false;   // SDL has told that some output went (the game's or another)
  ListedOutputs outputs;          // as SDL lists them; read where the rule needs them
  // How long a sounding cue was seen making no progress (StallWatch); -1: none sounds.
  std::int64_t stalledMs = -1;
  bool settled = true;                           // the device has called back twice since it opened
  ServerAnswer server = ServerAnswer::kUnknown;  // asked where the rule needs it
};

enum class Verdict { kWait, kLost };

// How long a stall may last before the rule needs the server's answer and the outputs listed:
// longer than the gaps between callbacks on a loaded machine (BENCHMARKS.md, "The stall
// bounds"); before the device has settled, SDL's pulseaudio driver takes its second period only
// once the stream has started, which takes a fresh stream far longer.
inline constexpr std::int64_t kStallAskMs = 1000;
inline constexpr std::int64_t kStartAskMs = 5000;

// Whether the facts so far hold a stall long enough that the rule wants the server asked and the
// outputs listed (DeviceFacts::server, outputs).
bool NeedsServerAndOutputs(const DeviceFacts& facts);

// kLost when SDL removed the device, when an output went and only stand-ins are listed, or when
// a cue has stalled past the bound and its server is gone, no real output is listed, or there is
// no server to ask (a driver without one, where a stall is all the game can see). A stall whose
// server still listens is waited for, however long: the cue goes on where it stopped.
Verdict Judge(const DeviceFacts& facts);

// How much of a stall the game itself saw. While the game was not running (stopped, suspended,
// starved of the processor) the device may not have been either: that stretch is no sign of a
// lost device, so the watch starts again after a gap between looks.
class StallWatch {
 public:
  // A look at nowMs (milliseconds on a clock that never steps back) at a device whose sounding
  // cue has waited stalledMs for it to take more (-1: none sounds). Returns the part of that wait
  // the game watched without a gap, -1 when none sounds.
  std::int64_t Watched(std::uint64_t nowMs, std::int64_t stalledMs);

 private:
  std::uint64_t lastLookAt_ = 0;
  std::uint64_t watchedSince_ = 0;  // since when the game has looked without a gap
};

}  // namespace sound_device
