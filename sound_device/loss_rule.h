// When the game's sound device counts as lost: the one rule, pure, over the signs the event loop's
// side of the device gathers at each turn (event_loop_sound.cpp), and the watch that tells how
// long a stall was seen.
#pragma once

#include <cstdint>

namespace sound_device {

// How long the event loop sleeps, at most, while a cue sounds: the device's progress is looked at
// again by then.
inline constexpr int kLookMs = 250;

// A sounding cue the device has taken nothing of for longer than this is on a lost device: SDL's
// pipewire driver tells nothing when the server dies or the sink goes, its callbacks just stop.
// Chosen above the longest gaps between callbacks on a loaded machine (BENCHMARKS.md, the periods
// section); before the device has settled, SDL's pulseaudio driver takes its second period only
// once the stream has started, which takes a fresh stream far longer.
inline constexpr std::int64_t kStallBoundMs = 1000;
inline constexpr std::int64_t kStartBoundMs = 5000;

// What is known of the device at one turn of the event loop, or at one removal SDL announced.
struct DeviceSigns {
  bool removed = false;        // SDL removed the game's own output device
  bool realOutputLeft = true;  // an output other than the stand-in sink, which plays nowhere, is listed
  // How long a sounding cue was seen making no progress (StallWatch); -1: none sounds.
  std::int64_t stalledMs = -1;
  bool settled = false;  // the device has called back twice since it opened
};

// Whether the game's sound is gone: the game then ends with its report.
bool DeviceLost(const DeviceSigns& signs);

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
