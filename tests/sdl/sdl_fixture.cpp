// The scratch folder and environment for a test on the real SDL layer.
#include "tests/sdl/sdl_fixture.h"

#include <cstdlib>

#include "tests/sdl/marked_cues.h"

namespace sdltest {

void SdlFixture::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hollenby-sdl-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  WriteMarkedCues(dir_.string());
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", OutputFile().c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // real time, as a sound card would take it
  // No message box may reach a developer's screen.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

void SdlFixture::TearDown() {
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(dir_);
}

}  // namespace sdltest
