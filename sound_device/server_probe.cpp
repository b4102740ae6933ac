// The look at the sound server's socket.
#include "sound_device/server_probe.h"

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace sound_device {

namespace {

const char* NonEmpty(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

// A local server's socket path out of one entry of $PULSE_SERVER; empty for a remote one.
std::string LocalPath(std::string entry) {
  if (!entry.empty() && entry[0] == '{') {
    const auto close = entry.find('}');
    // An unclosed brace empties the entry, so it is dropped. "{abc}unix:/run/p" goes on as
    // "unix:/run/p" and comes out as "/run/p".
    entry = close == std::string::npos ? std::string() : entry.substr(close + 1);
  }
  if (entry.rfind("unix:", 0) == 0) entry = entry.substr(5);
  // Only an absolute path counts as local: "tcp:host" has no leading slash and comes back empty.
  return !entry.empty() && entry[0] == '/' ? entry : std::string();
}

}  // namespace

std::vector<std::string> PulseSocketPaths(const EnvironmentLookup& environment) {
  std::vector<std::string> paths;
  if (const char* servers = NonEmpty(environment("PULSE_SERVER"))) {
    const std::string list = servers;
    std::size_t at = 0;
    while (at < list.size()) {
      // The last entry has no space after it: find gives npos, which min turns into the list's
      // size. For "/a /b" the entries are cut at 0 to 2 and 3 to 5, then at becomes 6 and the loop
      // ends. Two spaces in a row make an empty entry, which LocalPath passes on as empty.
      const std::size_t end = std::min(list.find(' ', at), list.size());
      if (std::string path = LocalPath(list.substr(at, end - at)); !path.empty()) paths.push_back(path);
      at = end + 1;
    }
    // A PULSE_SERVER that is set settles the matter, even if it names no local server: the runtime
    // folder is not tried after it.
    return paths;
  }
  if (const char* folder = NonEmpty(environment("XDG_RUNTIME_DIR")))
    paths.push_back(std::string(folder) + "/pulse/native");
  return paths;
}

ServerAnswer AskSocket(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return ServerAnswer::kUnknown;
#else
  // The path must leave room for its closing zero, which the memcpy below copies too.
  if (path.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) return ServerAnswer::kUnknown;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return ServerAnswer::kUnknown;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Kept before close(), which may overwrite errno. It means something only if connect() failed,
  // so connected is tested first.
  const int error = errno;
  ::close(fd);
  // A stopped server's backlog fills with these connections: a full one still listens.
  if (connected == 0 || error == EAGAIN || error == EINPROGRESS) return ServerAnswer::kListens;
  if (error == ECONNREFUSED || error == ENOENT) return ServerAnswer::kGone;
  return ServerAnswer::kUnknown;
#endif
}

ServerAnswer AskServer(const char* driver, const EnvironmentLookup& environment) {
  if (driver == nullptr) return ServerAnswer::kUnknown;
  std::vector<std::string> paths;
  if (std::strcmp(driver, "pipewire") == 0) {
    paths.push_back(PipeWireSocketPath(environment));
  } else if (std::strcmp(driver, "pulseaudio") == 0) {
    paths = PulseSocketPaths(environment);
  }
  // libpulse takes the first server that answers: gone only when every one is.
  ServerAnswer answer = ServerAnswer::kUnknown;
  for (const std::string& path : paths) {
    const ServerAnswer one = AskSocket(path);
    if (one == ServerAnswer::kListens) return one;
    if (one == ServerAnswer::kGone) answer = one;
  }
  // Still kUnknown when there was no path to ask, as with another driver or only remote servers.
  return answer;
}

}  // namespace sound_device
