// The shared test helpers: temporary folders, working directories and SDL's headless drivers.
#include "tests/support/test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fixtures {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hollenby-robust-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated buffer; the
  // folder's real name is then read back from it.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void UseHeadlessSdl(const std::string& diskFile, int delayMs) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
  // A negative delay has to remove the variable, not just skip it: a value set by an earlier call
  // would otherwise stay in force.
  if (delayMs >= 0)
    ::setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
  else
    ::unsetenv("SDL_DISKAUDIODELAY");
  // Nor a spoken report: no speech-dispatcher to reach, and none to start.
  ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + diskFile + ".no-speech").c_str(), 1);
  ::setenv("SPEECHD_CMD", (diskFile + ".no-speech-dispatcher").c_str(), 1);
}

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  // Throws if the folder cannot be entered, and the destructor then never runs.
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace fixtures
