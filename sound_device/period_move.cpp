// The new device takes the stream's mixer before the old one closes.
#include "sound_device/period_move.h"

#include <utility>

#include "sound_device/stream.h"

namespace sound_device {

bool MoveStream(Stream& stream, const char* name, SDL_AudioSpec& spec, int frames) {
  SDL_AudioSpec have{};
  DeviceHandle moved(OpenPaused(name, spec, frames, stream.mixer, 0, have));
  if (moved.Id() == 0) return false;
  stream.device = std::move(moved);  // the old device closes, its callback over
  spec.samples = have.samples;
  stream.WatchFromTheStart(spec.samples);
  stream.Run();
  return true;
}

}  // namespace sound_device
