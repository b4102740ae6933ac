// SDL2 behind the platform layer: one hidden-then-shown window, a blocking event loop and the
// report of a failure, shown, printed and spoken.
#include "platform/sdl_platform.h"

#include <cstdio>
#include <cstring>

#include "platform/control_box.h"
#include "platform/key_codes.h"
#include "report/report_box.h"
#include "report/report_speech.h"
#include "sound_device/device_format.h"
#include "sound_device/mixer.h"
#include "sound_device/sdl_audio.h"

namespace platform {

namespace {

std::string Failed(const char* call) { return std::string(call) + ": " + SDL_GetError(); }

class SdlWindow final : public Window {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  ~SdlWindow() override {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Show(std::string& why) override {
    SDL_ShowWindow(window_);  // reports nothing itself; the window's flags tell
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
      why = Failed("SDL_ShowWindow");
      return false;
    }
    SDL_RaiseWindow(window_);
    // A player who cannot see cannot click the window to give it the keys. Some video drivers
    // (dummy, Wayland) cannot move the focus at all; raising the window is all they allow, so
    // a refusal here is no failure.
    (void)SDL_SetWindowInputFocus(window_);
    return true;
  }

  bool GetHandle(WindowHandle& handle, std::string& why) override {
    handle = SDL_GetWindowID(window_);
    if (handle == 0) {
      why = Failed("SDL_GetWindowID");
      return false;
    }
    return true;
  }

 private:
  SDL_Window* window_;
};

}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Create(std::string& why) {
  // On Windows SDL expects its own SDL_main to run first; our main is an ordinary one.
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    why = Failed("SDL_Init");
    return nullptr;
  }
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
  platform->cueEndedEvent_ = SDL_RegisterEvents(1);
  if (platform->cueEndedEvent_ == static_cast<Uint32>(-1)) {
    why = Failed("SDL_RegisterEvents");
    return nullptr;
  }
  return platform;
}

SdlPlatform::~SdlPlatform() { SDL_Quit(); }

std::unique_ptr<Window> SdlPlatform::CreateMainWindow(const WindowSpec& spec, std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = Failed("SDL_InitSubSystem(SDL_INIT_VIDEO)");
    return nullptr;
  }
  // With no display at all SDL falls back to its offscreen driver on its own: a window that no
  // key can ever reach, so the game would speak its welcome and then wait for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
      SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    why = "there is no display to show it on";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow(spec.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        spec.width, spec.height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    why = Failed("SDL_CreateWindow");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  auto owned = std::make_unique<SdlWindow>(window);
  if (!RemoveControlBox(window, why)) return nullptr;
  SDL_StopTextInput();  // the game reads keys, never text
  return owned;
}

std::unique_ptr<SoundRoot> SdlPlatform::CreateSoundRoot(std::string& why) {
  return CreateSdlSoundRoot(*this, why);
}

void SdlPlatform::ShowMessage(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
  SpokenReport spoken(title, text);  // heard while the box comes up
  if (ShowReportBox(title, text) == BoxEnd::kBySignal) spoken.Abandon();
}  // the spoken report waits, a bounded while, for its text to be handed over

void SdlPlatform::Dispatch(const SDL_Event& event, EventSink& sink) {
  switch (event.type) {
    case SDL_KEYDOWN: sink.KeyDown(VirtualKeyFor(event.key.keysym.sym)); break;
    case SDL_QUIT: sink.CloseRequested(); break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0 && sound_ != nullptr && event.adevice.which == sound_->DeviceId())
        sink.SoundDeviceLost();
      break;
    default: break;  // the end of a cue only wakes the wait; everything else is of no interest
  }
}

void SdlPlatform::DispatchPending(EventSink& sink) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) Dispatch(event, sink);
}

bool SdlPlatform::ProcessEvents(EventSink& sink, std::string&) {
  // The mixer posts an event at the end of the cue, so this sleeps until then or until a key.
  // The timeout is only a safety net, should that event be lost to a full queue.
  constexpr int kSafetyMs = 50;
  // Frames go out a period at a time, ahead of playing: within the final stretch, the callback
  // that hands over a cue's last sample is near. The event wait aims a little short of it, so
  // that it never turns into a string of tiny timeouts while the count of frames left stands.
  constexpr int kPeriodMs = kDevicePeriodFrames * 1000 / kDeviceRate + 1;
  constexpr int kFinalStretchMs = 3 * kPeriodMs;
  int left = -1;
  SDL_sem* ended = nullptr;
  if (sound_ != nullptr) {
    SDL_LockAudioDevice(sound_->DeviceId());
    left = sound_->DeviceMixer().MillisecondsLeft();
    ended = sound_->DeviceMixer().CueEndedSignal();
    // The callback is held off, so a post still pending is from a cue that is over.
    if (ended != nullptr && left >= 0) {
      while (SDL_SemTryWait(ended) == 0) {
      }
    }
    SDL_UnlockAudioDevice(sound_->DeviceId());
  }
  if (ended != nullptr && left >= 0 && left <= kFinalStretchMs) {
    // The end is near: sleep on the callback's own signal, which wakes this thread directly
    // rather than through the window system; what arrived meanwhile is handled right after.
    SDL_SemWaitTimeout(ended, static_cast<Uint32>(left + kSafetyMs));
    DispatchPending(sink);
    return true;
  }
  int timeout = kSafetyMs;
  if (left >= 0) timeout = ended != nullptr ? left - 2 * kPeriodMs : left + kSafetyMs;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout) == 1) Dispatch(event, sink);
  DispatchPending(sink);
  return true;
}

bool SdlPlatform::WaitForInput(EventSink& sink, std::string& why) {
  SDL_Event event;
  if (SDL_WaitEvent(&event) != 1) {
    why = Failed("SDL_WaitEvent");
    return false;
  }
  Dispatch(event, sink);
  DispatchPending(sink);
  return true;
}

}  // namespace platform
