// The platform layer on SDL2: the window, its keys and the event loop, plugging in the sound
// device (sound_device/) and the report of a failure (report/).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#ifndef _WIN32
#include "sdl_platform/end_signals.h"
#endif
#include "sound_device/sdl_audio.h"

union SDL_Event;
struct SDL_semaphore;

namespace platform {

class SdlWindow;

// What the window tells the platform about the display it is on.
struct DisplayState {
  SdlWindow* window = nullptr;  // the main window while it exists
  bool mapsNothing = false;     // no window reaches the screen: a box would wait unseen
};

class SdlPlatform final : public Platform, private sound_device::SoundRegistry {
 public:
  // Starts SDL's event handling; null with the reason when SDL cannot start at all.
  static std::unique_ptr<SdlPlatform> Create(std::string& why);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::unique_ptr<Window> CreateMainWindow(const WindowSpec& spec, std::string& why) override;
  std::unique_ptr<SoundRoot> CreateSoundRoot(std::string& why) override;
  void ShowMessage(const std::string& title, const std::string& text, const std::string& detail) override;
  bool ProcessEvents(EventSink& sink, std::string& why) override;
  bool WaitForInput(EventSink& sink, std::string& why) override;

  // Watches every sound device opened after this call; for tests and measurements only.
  void SetDiagnostics(sound_device::Diagnostics* diagnostics) { diagnostics_ = diagnostics; }

 private:
  // What a wait needs to know of the open device, read with it locked.
  struct DeviceLook {
    int periodMs = 0;
    int left = -1;                   // Mixer::MillisecondsLeft
    std::int64_t stalled = -1;       // Mixer::MillisecondsWithoutProgress
    bool settled = false;            // Mixer::DeviceSettled
    SDL_semaphore* ended = nullptr;  // Mixer::CueEndedSignal
  };

  SdlPlatform() = default;
  [[nodiscard]] bool Dispatch(const SDL_Event& event, EventSink& sink, std::string& why);
  [[nodiscard]] bool DispatchPending(EventSink& sink, std::string& why);
  // forAWait: the cue-ended signal is about to be waited on, so stale posts are taken off it.
  DeviceLook LookAtDevice(bool forAWait);
  // A sounding cue that the device has taken nothing of for longer than the bound is on a lost
  // device: SDL's pipewire driver tells nothing when the server dies or the sink goes, its
  // callbacks just stop. Ends the program through sink.SoundDeviceLost().
  void WatchProgress(const DeviceLook& look, EventSink& sink);

  // SoundRegistry
  void SoundOpened(sound_device::OpenSound& sound) override { sound_ = &sound; }
  void SoundClosed(const sound_device::OpenSound& sound) override {
    if (sound_ == &sound) sound_ = nullptr;
  }
  std::uint32_t CueEndedEvent() const override { return cueEndedEvent_; }
  sound_device::Diagnostics* DiagnosticsOrNull() const override { return diagnostics_; }

  // Chosen from the longest gaps between callbacks on a loaded machine (BENCHMARKS.md); before
  // the device has settled, SDL's pulseaudio driver takes its second period only once the
  // stream has started, which takes a fresh stream far longer.
  static constexpr std::int64_t kStallBoundMs = 1000;
  static constexpr std::int64_t kStartBoundMs = 5000;
  static constexpr int kLookMs = 250;  // how long a wait sleeps, at most, while a cue sounds

  DisplayState display_;
  sound_device::OpenSound* sound_ = nullptr;  // the open output device; null while none is
  std::uint64_t lastLookAt_ = 0;              // SDL_GetTicks64() at the last look at the device
  std::uint64_t watchedSince_ = 0;            // since when the game has looked without a gap
  std::uint32_t cueEndedEvent_ = 0;
  sound_device::Diagnostics* diagnostics_ = nullptr;
#ifndef _WIN32
  EndSignals endSignals_;  // ends after SDL, so that a signal still ends a stuck SDL_Quit
#endif
};

}  // namespace platform
