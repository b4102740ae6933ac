// What the device's buffers reach it through: the mixer its callback fills from, and the SDL
// device that plays it, which a move to the longer period replaces.
#pragma once

#include <SDL.h>

#include "sound_device/device_handle.h"
#include "sound_device/mixer.h"

namespace sound_device {

// The device comes after the mixer, so it closes, its callback over, before the mixer goes.
struct Stream {
  Stream(int rate, Uint32 cueEndedEvent, int silenceMs) : mixer(rate, cueEndedEvent, silenceMs) {}
  // The device is still paused at that period: its callbacks are counted afresh from its first.
  void WatchFromTheStart(int periodFrames);
  void Run() { SDL_PauseAudioDevice(device.Id(), 0); }

  Mixer mixer;
  DeviceHandle device;
};

// The output device called name (null: the default one) as SDL opens it, paused, in format at a
// period of frames, its callback filling from mixer; have gets what SDL settled on. 0 with SDL's
// error when it cannot be opened.
SDL_AudioDeviceID OpenPaused(const char* name, const SDL_AudioSpec& format, int frames, Mixer& mixer,
                             int allowedChanges, SDL_AudioSpec& have);

}  // namespace sound_device
