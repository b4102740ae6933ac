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

// The device period in frames at that rate: as long in time as framesAtBaseRate at
// kBaseRate, so that a key waits as long for the next callback whatever the rate.
int PeriodFramesAt(int rate, int framesAtBaseRate = kDevicePeriodFrames);

// The period for SDL's audio driver of that name (SDL_GetCurrentAudioDriver()):
// kDirectSoundPeriodFrames on DirectSound, kDevicePeriodFrames elsewhere, at the rate. PipeWire runs
// its graph in cycles of a power of two frames, and SDL 2.26's pipewire driver hands over one
// period per cycle: a period off that grid leaves part of many cycles empty, heard as gaps
// (counted in BENCHMARKS.md, "What changed for the sound servers"). There it is the power of two
// at or below PeriodFramesAt, so that a key never waits longer than elsewhere.
int PeriodFramesFor(int rate, const char* driver);

// The period the device opens at: on SDL's pulseaudio and pipewire drivers kShortPeriodFrames,
// on the same grid as PeriodFramesFor, from which the device moves to PeriodFramesFor once its
// callbacks come late (device_format.h); on every other driver PeriodFramesFor itself.
int StartPeriodFramesFor(int rate, const char* driver);

}  // namespace sound_device
