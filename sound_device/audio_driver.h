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

// SDL 2.26's pulseaudio driver asks the server to hold one whole period (its tlength) besides the
// period the game is filling. libpulse takes that buffer from PULSE_LATENCY_MSEC as each stream
// connects: the game asks for one sized for a key, unless the player has set it (the player's
// always wins). Through pipewire-pulse it changes nothing: that server keeps a buffer of its own.
inline constexpr const char* kServerBufferVariable = "PULSE_LATENCY_MSEC";
inline constexpr const char* kServerBufferMs = "10";

// Sets kServerBufferVariable to kServerBufferMs when it is not set; before SDL's audio starts.
void AskForAShortServerBuffer();
// Whether kServerBufferVariable holds the game's own setting, which only its own libpulse is for.
bool ServerBufferIsTheGames();
// Takes the game's own setting back once the driver that started (null: none) is not SDL's
// pulseaudio driver; a player's setting stays as it is.
void KeepTheServerBufferFor(const char* driver);

// Starts SDL's audio subsystem on the driver chosen as above; should SDL's pipewire driver fail
// to start, SDL's own order is tried, with the server buffer asked for above. False with SDL's
// reason, as the player may read it, when no driver starts.
bool StartAudioDriver(std::string& why);

}  // namespace sound_device
