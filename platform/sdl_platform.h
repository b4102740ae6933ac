// The platform layer on SDL2: the window, the event loop, the message box and the audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_link.h"
#include "platform/platform.h"

union SDL_Event;

namespace platform {

class SdlPlatform final : public Platform {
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

  // Whether a cue is sounding now, for a caller that wants to let it finish.
  bool CueSounding() const;
  // The SDL event the mixer posts when a cue has ended, for measurements that watch for it.
  std::uint32_t CueEndedEvent() const { return link_.cueEndedEvent; }

  // Watches every sound device opened after this call; for measurements only.
  void SetMixProbe(MixProbe* probe) { link_.probe = probe; }

 private:
  SdlPlatform() = default;
  void Dispatch(const SDL_Event& event, EventSink& sink);
  void DispatchPending(EventSink& sink);
  int CueMillisecondsLeft() const;

  AudioLink link_;
};

}  // namespace platform
