// Closing an SDL audio device without waiting on a sound server that stopped answering. SDL's
// close waits for the device's audio thread, which may sit in the driver until the server
// answers again (SDL 2.26's pulseaudio driver polls its connection without end while the server
// is stopped); a game ending then would hang with it.
#pragma once

#include <SDL.h>

namespace sound_device {

// Closes the device on a thread of its own and waits for that within boundMs. False when the
// close still waits then: it goes on alone, the device's callback may still run, and SDL's audio
// must not be shut down (AudioLeftClosing) while the process lives.
bool CloseWithin(SDL_AudioDeviceID device, int boundMs);

// Whether a close was left waiting: then SDL's audio subsystem is left as it is at the end.
bool AudioLeftClosing();

}  // namespace sound_device
