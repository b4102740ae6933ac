// The sound device on SDL: the audio subsystem as the root, one opened output device, and cue
// buffers that hold a whole decoded WAV file converted to the device's format.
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
