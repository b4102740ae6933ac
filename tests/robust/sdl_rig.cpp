// The in-process rig: the same wiring as the main window, with counters.
#include "tests/robust/sdl_rig.h"

#include <SDL.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/program_end.h"
#include "tests/robust/pipe_capture.h"
#include "tests/robust/test_support.h"

namespace fixtures {

// Wires the platform, window, sound and game in that order, because the later parts lean on the
// earlier ones, and throws when SDL or the window cannot be had. Keys enter through KeyDown and go
// on to the game, whose cues come back through PlayCue to the sound, and both leave counts behind.
Rig::Rig() {
  std::string why;
  platform_ = platform::SdlPlatform::Create(why);
  if (!platform_) throw std::runtime_error("SdlPlatform: " + why);
  window_ = platform_->CreateMainWindow({"Hollenby", 312, 213}, why);
  if (!window_) throw std::runtime_error("window: " + why);
  sound_ = std::make_unique<audio::Sound>(*platform_, *this);
  game_ = std::make_unique<game::Game>(*this, random_);
}

// platform_ is not reset here: declared first, it is destroyed last, after all that was made from
// it.
Rig::~Rig() {
  game_.reset();
  sound_.reset();
  window_.reset();
}

void Rig::Start() {
  sound_->InitSound(*window_);
  std::string why;
  if (!window_->Show(why)) platform::Fatal("Cannot show the window: " + why);
}

// Playing, StopCue, PlayCue and KeyDown use sound_ unchecked, so none may be called after this.
void Rig::StopSound() {
  game_.reset();
  sound_.reset();
}

void Rig::PlayCue(const std::string& name, std::int32_t pan, bool wait) {
  if (wait) inWaitedCue = true;
  sound_->PlayCue(name, pan, wait);
  inWaitedCue = false;
  // A waited cue gets a name but no time, so the two lists need not share indexes.
  cuesStarted.push_back(name);
  if (!wait) cueStartTimes.push_back(SDL_GetPerformanceCounter());
}

std::vector<std::int16_t> PlayedThroughDisk(const std::string& folder, const std::string& name) {
  const std::string out = folder + "/out.raw";
  UseHeadlessSdl(out, 0);
  PipeCapture capture(out);
  {
    WorkingDirectory cwd(folder);
    Rig rig;
    rig.Start();
    rig.PlayCue(name, 0, true);
  }  // the device closes, and with it the pipe
  return capture.Finish();
}

void Rig::StopProgram() { platform::EndProgram(0); }

void Rig::KeyDown(platform::KeyCode key) {
  // The frame address, not a local's: AddressSanitizer may move locals to a heap-held stack.
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // The first key sets both bounds, as they start at opposite extremes.
  if (frame < lowestKeyFrame) lowestKeyFrame = frame;
  if (frame > highestKeyFrame) highestKeyFrame = frame;
  ++keys;
  // Asked before the game sees the key, so a cue this key starts does not count.
  if (sound_->Playing()) ++keysWhilePlaying;
  game_->KeyDown(key);
}

void Rig::SoundDeviceLost() {
  ++devicesLost;
  platform::Fatal("The sound device was lost.");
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
  // Both fields are in pages: 512 resident pages of 4,096 bytes give 2,097,152.
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace fixtures
