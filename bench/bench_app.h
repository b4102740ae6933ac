// The game's real window, sound device and cue player, set up as the game sets them up, with a
// probe on the mixer: what every in-process benchmark section runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/sound.h"
#include "bench/recording_probe.h"
#include "platform/sdl_platform.h"

namespace bench {

class BenchApp final : public platform::EventSink {
 public:
  // probeCapacity stretches are recorded; 0 leaves the mixer without a probe.
  explicit BenchApp(std::size_t probeCapacity);
  ~BenchApp();
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  // Creates the window, starts the sound device (through Sound::InitSound when withSound),
  // shows the window and waits, bounded, for it to have the keyboard focus. False with the
  // reason on failure.
  bool Start(bool withSound, std::string& why);

  platform::SdlPlatform& Platform() { return *platform_; }
  audio::Sound& Sound() { return *sound_; }
  RecordingProbe& Probe() { return probe_; }

  // What a key-down does; none by default.
  std::function<void(core::KeyCode)> onKey;

  void KeyDown(core::KeyCode key) override;
  void CloseRequested() override;
  void SoundDeviceLost() override;

 private:
  RecordingProbe probe_;
  std::unique_ptr<platform::SdlPlatform> platform_;
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<audio::Sound> sound_;
};

// Reads a "Vm...:" line of /proc/self/status, in kB; -1 when missing.
long ProcStatusKb(const char* field);

}  // namespace bench
