// An optional observer of the audio callback, told of every stretch of a cue it hands to the
// device; used to measure how soon cues sound, never set by the game.
#pragma once

#include <cstddef>

namespace platform {

struct Voice;

class MixProbe {
 public:
  // Called on the audio thread with the device locked, right after samples [from, to) of
  // voice.frames went into the device stream. Must not block.
  virtual void SamplesOut(const Voice& voice, std::size_t from, std::size_t to) = 0;

 protected:
  ~MixProbe() = default;
};

}  // namespace platform
