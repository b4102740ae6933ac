// The platform layer on SDL2: the window, the event loop, the message box and the audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "sound_device/sdl_audio.h"

union SDL_Event;

namespace platform {

class SdlWindow;

// What the window tells the platform about the display it is on.
struct DisplayState {
  SdlWindow* window = nullptr;  // the main window while it exists
  bool mapsNothing = false;     // no window reaches the screen: a box would wait unseen
};

class SdlPlatform final : public Platform, private SoundRegistry {
 public:
  // Starts SDL's event handling; null with the reason when SDL cannot start at all.
  static std::unique_ptr<SdlPlatform> Create(std::string& why);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::unique_ptr<Window> CreateMainWindow(const WindowSpec& spec, std::string& why) override;
  std::unique_ptr<SoundRoot> CreateSoundRoot(std::string& why) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  bool ProcessEvents(EventSink& sink, std::string& why) override;
  bool WaitForInput(EventSink& sink, std::string& why) override;

  // Watches every sound device opened after this call; for tests and measurements only.
  void SetDiagnostics(Diagnostics* diagnostics) { diagnostics_ = diagnostics; }

 private:
  SdlPlatform() = default;
  [[nodiscard]] bool Dispatch(const SDL_Event& event, EventSink& sink, std::string& why);
  [[nodiscard]] bool DispatchPending(EventSink& sink, std::string& why);

  // SoundRegistry
  void SoundOpened(OpenSound& sound) override { sound_ = &sound; }
  void SoundClosed(const OpenSound& sound) override {
    if (sound_ == &sound) sound_ = nullptr;
  }
  std::uint32_t CueEndedEvent() const override { return cueEndedEvent_; }
  Diagnostics* DiagnosticsOrNull() const override { return diagnostics_; }

  DisplayState display_;
  OpenSound* sound_ = nullptr;  // the open output device; null while none is
  std::uint32_t cueEndedEvent_ = 0;
  Diagnostics* diagnostics_ = nullptr;
};

}  // namespace platform
