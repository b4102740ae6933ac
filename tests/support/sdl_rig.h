// The tests on the real SDL layer, in-process: the fixture that gives each a scratch folder with
// SDL pointed at its headless drivers, and the program's own wiring on it, SdlPlatform under a
// recording pass-through platform and the main window Form1 on it, exactly as main builds it,
// with a random source that always draws the same.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/random.h"
#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"
#include "tests/support/observed_platform.h"
#include "tests/support/test_support.h"

namespace fixtures {

class FixedRandom final : public game::RandomSource {
 public:
  void Randomize() override {}
  float Rnd() override { return 0.55f; }  // always draws 6 of 1 to 10
};

class Rig final {
 public:
  // SDL must already be pointed at its headless drivers (UseHeadlessSdl). Creates the window,
  // hidden, as the program does.
  Rig();
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // The program's start-up (Form1::Load): the sound device, the window shown, the welcome and
  // the first game. Any of the three start-up cues the working directory lacks is written
  // first as 10 ms of silence. A failure ends the test with ProgramEnd.
  void Start();

  shell::Form1& Form() { return *form_; }
  support::ObservedPlatform& Observed() { return *observed_; }

 private:
  std::unique_ptr<platform::SdlPlatform> platform_;
  std::unique_ptr<support::ObservedPlatform> observed_;
  FixedRandom random_;
  std::unique_ptr<shell::Form1> form_;
};

// A test on the real SDL layer: a scratch folder that is the working directory, and SDL's
// headless drivers, the disk driver writing OutputFile() at the pace of a sound card. The
// folder's cues are the test's own to write (WriteMarkedCues(Dir()) for the marked pack).
class SdlFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string OutputFile() const { return dir_ / "out.raw"; }
  std::filesystem::path Dir() const { return dir_.Path(); }
  // The program started in the folder, as Rig::Start starts it.
  Rig& StartRig();

  TempDir dir_;  // declared first, so removed last
  std::optional<WorkingDirectory> cwd_;
  std::unique_ptr<Rig> rig_;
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
