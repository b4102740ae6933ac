// The program's own wiring for the benchmarks: the main window Form1 on the real SdlPlatform, set
// up as main sets it up, with a probe on the mixer; what every in-process section runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bench/recording_probe.h"
#include "game/random.h"
#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"

namespace bench {

class BenchApp final : public platform::EventSink {
 public:
  // probeCapacity stretches are recorded; 0 leaves the mixer without a probe.
  explicit BenchApp(std::size_t probeCapacity);
  ~BenchApp();
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  // With the game: Form1 and its start-up (Form1::Load: the sound device, the window shown, the
  // welcome and the first game). Without it, for the sections that measure the bare SDL device:
  // only a window, shown. Then waits, bounded, for the window to have the keyboard focus. False
  // with the reason on failure; a failure of the game's own start-up ends with ProgramEnd.
  bool Start(bool withGame, std::string& why);

  platform::SdlPlatform& Platform() { return *platform_; }
  // The game's main window; only after Start(true, ...).
  shell::Form1& Form() { return *form_; }
  RecordingProbe& Probe() { return probe_; }
  // SDL's performance counter as Load began; 0 without the game.
  std::uint64_t LoadStartedAt() const { return loadStartedAt_; }

  // Called around the shell's own handling of each key-down that reaches this sink.
  std::function<void()> beforeKey;
  std::function<void()> afterKey;

  // The events of the idle loop and of ProcessEvents calls made with this sink go to Form1, as
  // the game's own event loop hands them over; a waited cue hands them to Form1 directly.
  void KeyDown(core::KeyCode key) override;
  void CloseRequested() override;
  void SoundDeviceLost() override;

 private:
  RecordingProbe probe_;
  std::unique_ptr<platform::SdlPlatform> platform_;
  game::ClockRandom random_;
  std::unique_ptr<shell::Form1> form_;
  std::unique_ptr<platform::Window> bareWindow_;  // without the game
  std::uint64_t loadStartedAt_ = 0;
};

// Reads a "Vm...:" line of /proc/self/status, in kB; -1 when missing.
long ProcStatusKb(const char* field);

}  // namespace bench
