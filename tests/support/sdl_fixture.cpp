// The scratch folder and environment for a test on the real SDL layer.
#include "tests/support/sdl_fixture.h"

#include "tests/support/marked_cues.h"

namespace sdltest {

void SdlFixture::SetUp() {
  WriteMarkedCues(dir_.Path());
  fixtures::UseHeadlessSdl(OutputFile(), -1);  // real time, as a sound card would take it
  cwd_.emplace(dir_.Path());
}

}  // namespace sdltest
