// Whether the sound server behind SDL's driver is still there: asked without waiting on it, so
// that a server that only stopped answering (stopped, swapped out, busy waking a device) tells
// apart from one that is gone. The kernel queues a connection to a local socket for a server
// that does not run just now; it refuses one where nothing listens any more.
#pragma once

#include <string>
#include <vector>

#include "sound_device/audio_driver.h"

namespace sound_device {

enum class ServerAnswer {
  kListens,  // something listens on the server's socket: the server lives, if stalled
  kGone,     // nothing listens where it did, or its socket is gone
  kUnknown,  // the driver has no server to ask, or the game cannot tell where it is
};

// The sockets libpulse tries, in its order, as far as the environment tells: each local server
// of $PULSE_SERVER ("unix:PATH" or "/PATH", a "{machine}" prefix dropped); without it
// $XDG_RUNTIME_DIR/pulse/native. Empty where a server is named only by host, or nothing is set.
std::vector<std::string> PulseSocketPaths(const EnvironmentLookup& environment);

// One non-blocking connect() to a local socket: never waits for the server.
ServerAnswer AskSocket(const std::string& path);

// The server of the named SDL driver ("pulseaudio", "pipewire"); kUnknown for every other driver.
ServerAnswer AskServer(const char* driver, const EnvironmentLookup& environment);

}  // namespace sound_device
