// What tests and measurements may watch inside the SDL layer, through one observer that the game
// never sets (SdlPlatform::SetDiagnostics); unset, it costs the audio callback one test.
#pragma once

#include <cstddef>

namespace sound_device {

struct Voice;

class Diagnostics {
 public:
  // Called on the audio thread with the device locked, right after samples [from, to) of
  // voice.samples went into the device stream. Must not block.
  virtual void SamplesOut(const Voice& voice, std::size_t from, std::size_t to) = 0;
  // Called on the audio thread as the mixer posts the end of a cue, its last sample just handed
  // over. Must not block.
  virtual void CueEndPosted() = 0;

 protected:
  ~Diagnostics() = default;
};

}  // namespace sound_device
