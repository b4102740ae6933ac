// What a cue's samples become on the device's two channels at full volume and centre pan: a mono
// cue's one sample goes out on both sides.
#pragma once

#include <cstdint>
#include <vector>

#include "sound_device/cue_decode.h"

namespace fixtures {

inline std::vector<std::int16_t> AsPlayed(const sound_device::CueSamples& cue) {
  if (cue.channels != 1) return cue.samples;
  std::vector<std::int16_t> stereo;
  stereo.reserve(2 * cue.samples.size());
  for (const std::int16_t sample : cue.samples) stereo.insert(stereo.end(), {sample, sample});
  return stereo;
}

}  // namespace fixtures
