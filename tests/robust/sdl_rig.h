// The game's own parts on the real SDL layer, in-process: SdlPlatform, its window, Sound and the
// rules of play, wired together as the main window wires them, with counters for the tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "game/game.h"
#include "game/random.h"
#include "platform/sdl_platform.h"

namespace fixtures {

class FixedRandom final : public game::RandomSource {
 public:
  void Randomize() override {}
  float Rnd() override { return 0.55f; }  // always draws 6 of 1 to 10
};

class Rig final : public game::Host, public platform::EventSink {
 public:
  // SDL must already be pointed at its headless drivers (UseHeadlessSdl).
  Rig();
  ~Rig();

  // Starts the sound device for the window; a failure ends the test with ProgramEnd.
  void Start();
  // Closes the sound device and drops the game, leaving SDL and the window.
  void StopSound();

  platform::SdlPlatform& platform() { return *platform_; }
  audio::Sound& sound() { return *sound_; }
  game::Game& game() { return *game_; }

  // game::Host
  void PlayCue(const std::string& name, std::int32_t pan, bool wait) override;
  void StopCue() override { sound_->StopCue(); }
  bool Playing() const override { return sound_->Playing(); }
  [[noreturn]] void StopProgram() override;

  // platform::EventSink
  void KeyDown(platform::KeyCode key) override;
  void CloseRequested() override {}
  void SoundDeviceLost() override;

  // What the tests look at.
  int keys = 0;
  int keysWhilePlaying = 0;
  int devicesLost = 0;
  std::uintptr_t lowestKeyFrame = UINTPTR_MAX;  // stack addresses at which keys were handled
  std::uintptr_t highestKeyFrame = 0;
  std::vector<std::string> cuesStarted;
  std::vector<std::uint64_t> cueStartTimes;  // SDL performance counter when each Play returned
  std::atomic<bool> inWaitedCue{false};

 private:
  std::unique_ptr<platform::SdlPlatform> platform_;
  std::unique_ptr<platform::Window> window_;
  FixedRandom random_;
  std::unique_ptr<audio::Sound> sound_;
  std::unique_ptr<game::Game> game_;
};

// Plays the cue file called name in folder, waited, through a Rig on the disk driver (pointed at
// a named pipe in folder) and returns every sample the device played, the silence before and
// after left out.
std::vector<std::int16_t> PlayedThroughDisk(const std::string& folder, const std::string& name);

// SDL's id of the one open output device, found by its status; 0 when none plays.
std::uint32_t PlayingDeviceId();

// Resident memory of this process, in bytes.
std::uint64_t ResidentBytes();

}  // namespace fixtures
