// Counting SDL's outputs.
#include "sound_device/output_list.h"

#include <SDL.h>

#include <cstring>

namespace sound_device {

bool IsStandInName(const char* name) { return name != nullptr && std::strcmp(name, "Dummy Output") == 0; }

ListedOutputs ListOutputs() {
  ListedOutputs outputs;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (IsStandInName(SDL_GetAudioDeviceName(i, 0))) {
      ++outputs.standIns;
    } else {
      // An output whose name comes back null counts as real too.
      ++outputs.real;
    }
  }
  return outputs;
}

}  // namespace sound_device
