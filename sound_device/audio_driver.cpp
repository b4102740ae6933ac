// The choice of SDL's audio driver, and the look for a running PipeWire server behind it.
#include "sound_device/audio_driver.h"

#include <SDL.h>

#include <cstdlib>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace sound_device {

namespace {

const char* NonEmpty(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

// SDL_AUDIODRIVER as the player set it, in the environment or as SDL's hint.
bool PlayerNamedADriver() { return NonEmpty(SDL_GetHint(SDL_HINT_AUDIODRIVER)) != nullptr; }

#ifndef _WIN32
// Whether the server buffer setting in the environment is the game's own, not the player's.
bool serverBufferIsOurs = false;
#endif

}  // namespace

std::string PipeWireSocketPath(const EnvironmentLookup& environment) {
  const char* remote = NonEmpty(environment("PIPEWIRE_REMOTE"));
  std::string path;
  if (remote != nullptr && remote[0] == '/') {
    path = remote;
  } else {
    const char* folder = NonEmpty(environment("PIPEWIRE_RUNTIME_DIR"));
    if (folder == nullptr) folder = NonEmpty(environment("XDG_RUNTIME_DIR"));
    if (folder == nullptr) return {};
    path = std::string(folder) + "/" + (remote != nullptr ? remote : "pipewire-0");
  }
#ifndef _WIN32
  // Anything longer cannot be a socket's address: connecting to it would reach another path.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
#endif
  return path;
}

bool PipeWireRunning(const EnvironmentLookup& environment) {
#ifdef _WIN32
  (void)environment;
  return false;
#else
  const std::string path = PipeWireSocketPath(environment);
  if (path.empty()) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // A server whose backlog is full is running all the same; it would take the connection later.
  const bool listening = connected == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(fd);
  return listening;
#endif
}

void AskForAShortServerBuffer() {
#ifndef _WIN32
  if (std::getenv(kServerBufferVariable) != nullptr) return;  // the player's, or ours from before
  serverBufferIsOurs = ::setenv(kServerBufferVariable, kServerBufferMs, 0) == 0;
#endif
}

bool ServerBufferIsTheGames() {
#ifndef _WIN32
  return serverBufferIsOurs;
#else
  return false;
#endif
}

void KeepTheServerBufferFor(const char* driver) {
#ifndef _WIN32
  if (!serverBufferIsOurs || (driver != nullptr && std::strcmp(driver, "pulseaudio") == 0)) return;
  ::unsetenv(kServerBufferVariable);
  serverBufferIsOurs = false;
#else
  (void)driver;
#endif
}

bool StartAudioDriver(std::string& why) {
  const bool tryPipeWire =
      !PlayerNamedADriver() && PipeWireRunning([](const char* name) { return std::getenv(name); });
  if (tryPipeWire) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Unset again, so that the next start looks afresh and never takes this for the player's.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started) {
      KeepTheServerBufferFor(SDL_GetCurrentAudioDriver());
      return true;
    }
  }
  // Set before SDL's pulseaudio driver starts, so that no thread of libpulse reads the
  // environment while it changes.
  AskForAShortServerBuffer();
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  KeepTheServerBufferFor(started ? SDL_GetCurrentAudioDriver() : nullptr);
  if (!started) {
    const char* named = NonEmpty(SDL_GetHint(SDL_HINT_AUDIODRIVER));
    why = (named != nullptr ? std::string("SDL's ") + named + " audio driver did not start: "
                            : std::string("none of SDL's audio drivers started: ")) +
          SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace sound_device
