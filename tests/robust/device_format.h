// The format the game's sound device is opened with, at a given rate: what the loader converts
// cues to, for the tests that load cues outside a device.
#pragma once

#include <SDL.h>

#include "sound_device/sdl_audio.h"

namespace fixtures {

inline SDL_AudioSpec DeviceFormatAt(int rate = platform::kDeviceRate) {
  SDL_AudioSpec device{};
  device.freq = rate;
  device.format = AUDIO_S16SYS;
  device.channels = platform::kDeviceChannels;
  return device;
}

}  // namespace fixtures
