// The rate the sound device is opened at: the rate the sound server runs at, so that it passes
// the game's samples straight through instead of resampling every period; each cue is converted
// to it once, at load.
#pragma once

namespace platform {

// SDL_AUDIO_FREQUENCY when the player set it to a rate in range; else the rate SDL reports for
// the named output device (null or empty: the default one); else kDeviceRate. SDL's audio
// subsystem must be running.
int DeviceRateFor(const char* deviceName);

// The device period in frames at that rate: as long in time as kDevicePeriodFrames at
// kDeviceRate, so that a key waits as long for the next callback whatever the rate.
int PeriodFramesAt(int rate);

}  // namespace platform
