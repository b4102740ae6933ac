// What the event loop needs to know of the open sound device: which device is ours, and how
// long the cue now sounding has left.
#pragma once

#include <cstdint>

namespace platform {

class Mixer;
class MixProbe;

struct AudioLink {
  std::uint32_t device = 0;         // SDL's id of our output device; 0 while none is open
  Mixer* mixer = nullptr;           // the open device's mixer
  std::uint32_t cueEndedEvent = 0;  // the SDL event the mixer posts when a cue's last sample is out
  MixProbe* probe = nullptr;        // handed to each device's mixer; null but in measurements
};

}  // namespace platform
