// The platform layer on SDL2: the window, its keys and the event loop, plugging in the sound
// device (sound_device/) and the report of a failure (report/).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "sdl_platform/other_starts.h"
#ifndef _WIN32
#include "sdl_platform/end_signals.h"
#endif
#include "sound_device/event_loop_sound.h"

union SDL_Event;

namespace platform {

class SdlWindow;

// What the window tells the platform about the display it is on.
struct DisplayState {
  SdlWindow* window = nullptr;  // the main window while it exists
  bool mapsNothing = false;     // no window reaches the screen: a box would wait unseen
};

class SdlPlatform final : public Platform {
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

  // The first start's hold on the game's name: from now on another start brings this game's
  // window forward. False with the reason when it cannot listen.
  [[nodiscard]] bool AnswerOtherStarts(std::unique_ptr<single_instance::Instance> first, std::string& why) {
    return otherStarts_.Listen(std::move(first), why);
  }

  // Probes every sound device opened after this call (sound_device/device_probe.h); for tests and
  // measurements only.
  void SetDeviceProbe(sound_device::DeviceProbe* probe) { sound_.SetProbe(probe); }

 private:
  SdlPlatform() = default;
  [[nodiscard]] bool Dispatch(const SDL_Event& event, EventSink& sink, std::string& why);
  [[nodiscard]] bool DispatchPending(EventSink& sink, std::string& why);
  // One turn of the loop: the sound device says how to sleep and whether it is lost (the game
  // then ends through sink.SoundDeviceLost()); what wakes the sleep is handled, then every
  // event pending.
  [[nodiscard]] bool TakeTurn(sound_device::Turn turn, EventSink& sink, std::string& why);

  DisplayState display_;
  OtherStarts otherStarts_;
  sound_device::EventLoopSound sound_;  // the open output device, as the loop sees it
#ifndef _WIN32
  EndSignals endSignals_;  // ends after SDL, so that a signal still ends a stuck SDL_Quit
#endif
};

}  // namespace platform
