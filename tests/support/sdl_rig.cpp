// The in-process rig: the test fixture and the program's own wiring on the real SDL layer.
#include "tests/support/sdl_rig.h"

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/cue_catalogue.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/pipe_capture.h"
#include "tests/support/test_support.h"

namespace fixtures {

namespace {

// 10 ms of silence, 16-bit mono at 22,050 Hz.
Bytes SilentWav() {
  return Riff(Concat({Chunk("fmt ", FormatBody(1, 1, 22050, 16)), Chunk("data", Bytes(2 * 220, 0))}));
}

}  // namespace

Rig::Rig() {
  std::string why;
  platform_ = platform::SdlPlatform::Create(why);
  if (!platform_) throw std::runtime_error("SdlPlatform: " + why);
  observed_ = std::make_unique<support::ObservedPlatform>(*platform_);
  form_ = std::make_unique<shell::Form1>(*observed_, random_);
}

// The form first: the sound device and the window close before SDL does.
Rig::~Rig() {
  form_.reset();
  observed_.reset();
}

void Rig::Start() {
  for (const core::CueName& cue :
       {core::CueName(core::kWelcomeCue), core::CueName(core::kSelectedCue), core::NumberCue(1)})
    if (!std::filesystem::exists(cue)) WriteFile(cue, SilentWav());
  form_->Load();
}

void SdlFixture::SetUp() {
  UseHeadlessSdl(OutputFile(), -1);  // real time, as a sound card would take it
  cwd_.emplace(dir_.Path());
}

// The program first, then the working directory it was started in.
void SdlFixture::TearDown() {
  rig_.reset();
  cwd_.reset();
}

Rig& SdlFixture::StartRig() {
  rig_ = std::make_unique<Rig>();
  rig_->Start();
  return *rig_;
}

std::vector<std::int16_t> PlayedThroughDisk(const std::string& folder, const std::string& name) {
  const std::string out = folder + "/out.raw";
  UseHeadlessSdl(out, 0);
  PipeCapture capture(out);
  {
    WorkingDirectory cwd(folder);
    Rig rig;
    rig.Start();  // silent start-up cues
    rig.Form().PlayCue(name, 0, true);
  }  // the device closes, and with it the pipe
  return capture.Finish();
}

std::uint32_t PlayingDeviceId() {
  for (SDL_AudioDeviceID id = 1; id < 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) return id;
  return 0;
}

std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace fixtures
