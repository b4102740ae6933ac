// The sound root on SDL, where the platform starts SDL's audio subsystem: it opens the devices
// (sdl_device.h), which make the cue buffers (sdl_buffer.h).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace sound_device {

class EventLoopSound;

// Starts SDL's audio subsystem; null with the reason when it cannot. Every device it opens tells
// loop while it is open, so that the event loop watches it.
std::unique_ptr<platform::SoundRoot> CreateSdlSoundRoot(EventLoopSound& loop, std::string& why);

}  // namespace sound_device
