// Which of SDL's audio drivers the game starts on: SDL's pipewire driver when a PipeWire server
// is running and the player named no driver, SDL's own order otherwise. SDL 2.26 tries its
// pulseaudio driver before its pipewire driver, and on a PipeWire server that path (through
// pipewire-pulse) answers a key later and runs dry more often.
#pragma once

#include <functional>
#include <string>

namespace sound_device {

// Reads one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The socket a PipeWire client connects to, found as libpipewire finds it: $PIPEWIRE_REMOTE
// (default "pipewire-0"), an absolute path as it stands, else in $PIPEWIRE_RUNTIME_DIR or
// $XDG_RUNTIME_DIR. Empty when there is none to try (no runtime folder, or a path too long for a
// socket address).
std::string PipeWireSocketPath(const EnvironmentLookup& environment);

// Whether a PipeWire server listens on that socket: one non-blocking connect, so it answers at
// once whatever the server does. Always false on Windows.
bool PipeWireRunning(const EnvironmentLookup& environment);

// Starts SDL's audio subsystem on the driver chosen as above; should SDL's pipewire driver fail
// to start, SDL's own order is tried. False with SDL's reason, as the player may read it, when no
// driver starts.
bool StartAudioDriver(std::string& why);

}  // namespace sound_device
