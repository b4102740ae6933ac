// The fuzz target over the cue loading path: file bytes in, a checked and converted buffer out.
// A refusal must say why; an accepted cue must come out whole, in whole frames (a mono cue in one
// channel), and the tidy file SDL was handed must walk to the very same sound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cues/riff_wave.h"
#include "cues/tidy_wave.h"
#include "sound_device/cue_decode.h"
#include "sound_device/device_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const SDL_AudioSpec device = sound_device::DeviceFormat(sound_device::kBaseRate);

  sound_device::CueSamples frames;
  std::string why;
  if (!sound_device::DecodeCue(bytes, device, frames, why)) {
    if (why.empty() || !frames.samples.empty() || frames.channels != 0) std::abort();
    return 0;
  }
  cues::WaveLayout layout;
  std::string ignored;
  if (!cues::CheckWave(bytes.data(), bytes.size(), layout, ignored)) std::abort();
  std::vector<std::uint8_t> tidied = bytes;
  const cues::TidySpan span = cues::MakeTidy(tidied, layout);
  cues::WaveLayout tidy;
  if (span.offset + span.bytes > tidied.size() ||
      !cues::CheckWave(tidied.data() + span.offset, span.bytes, tidy, ignored) ||
      tidy.dataOffset != cues::kTidyHeaderBytes || tidy.dataBytes != layout.dataBytes ||
      tidy.rate != layout.rate || tidy.channels != layout.channels || tidy.frameBytes != layout.frameBytes ||
      tidy.isFloat != layout.isFloat)
    std::abort();
  // Mono stays mono; anything else comes out in the device's channels.
  if (frames.channels != (layout.channels == 1 ? 1u : 2u) || frames.samples.empty() ||
      frames.samples.size() % frames.channels != 0)
    std::abort();
  // Every sample kept: the converted length is the source's, rescaled, to within a frame.
  const double expected = static_cast<double>(layout.Frames()) * sound_device::kBaseRate / layout.rate;
  const double got = static_cast<double>(frames.Frames());
  if (got < expected - 2 || got > expected + 2) std::abort();
  return 0;
}
