// The rate the sound device is opened at: the rate the sound server runs at, so that it passes
// the game's samples straight through instead of resampling every period; each cue is converted
// to it once, at load.
#pragma once

#include "sound_device/device_format.h"

namespace sound_device {

// SDL_AUDIO_FREQUENCY when the player set it to a rate in range; else the rate SDL reports for
// the named output device (null or empty: the default one); else kBaseRate. SDL's audio
// subsystem must be running.
int DeviceRateFor(const char* deviceName);

}  // namespace sound_device
