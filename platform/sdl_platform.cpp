// SDL2 behind the platform layer: one hidden-then-shown window, a blocking event loop and the
// report of a failure, shown, printed and spoken.
#include "platform/sdl_platform.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/control_box.h"
#include "platform/key_codes.h"
#include "platform/x11_window.h"
#include "report/report_box.h"
#include "report/report_speech.h"
#include "sound_device/mixer.h"
#include "sound_device/sdl_audio.h"

namespace platform {

namespace {

std::string Failed(const char* call) { return std::string(call) + ": " + SDL_GetError(); }

// How long a window manager may take to put the window on the screen.
constexpr std::chrono::seconds kShowLimit{5};

// The window's plain background: the game draws nothing else.
constexpr Uint8 kBackground[3] = {0, 0, 0};

}  // namespace

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, DisplayState& display) : window_(window), display_(display) {
    display_.window = this;
  }
  ~SdlWindow() override {
    display_.window = nullptr;
    x11_.reset();  // its handlers and event filter go before the window they watch
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Watch(const std::string& title, FatalReport lost, std::string& why) {
    x11_ = X11Window::For(window_, title, std::move(lost), why);
    return x11_ != nullptr || why.empty();
  }

  bool Show(std::string& why) override {
    // SDL itself would wait for ever for a window manager that never maps the window.
    if (x11_ != nullptr && !x11_->MapWithin(kShowLimit, why)) {
      display_.mapsNothing = true;
      return false;
    }
    SDL_ShowWindow(window_);  // reports nothing itself; the window's flags tell
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
      why = Failed("SDL_ShowWindow");
      return false;
    }
    // A Wayland compositor shows a window, and gives it the keys, only once it has content.
    if (!Paint(why)) return false;
    SDL_RaiseWindow(window_);
    // A player who cannot see cannot click the window to give it the keys. Some video drivers
    // (dummy, Wayland) cannot move the focus at all; raising the window is all they allow, so
    // a refusal here is no failure.
    (void)SDL_SetWindowInputFocus(window_);
    if (x11_ != nullptr) x11_->Shown();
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

  // The background again, where the window system lost it.
  bool Repaint(const SDL_WindowEvent& event, std::string& why) {
    if (event.windowID != SDL_GetWindowID(window_)) return true;
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) return Paint(why);
    if (event.event != SDL_WINDOWEVENT_EXPOSED) return true;
    if (SDL_UpdateWindowSurface(window_) != 0) {
      why = Failed("SDL_UpdateWindowSurface");
      return false;
    }
    return true;
  }

 private:
  bool Paint(std::string& why) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // owned by the window
    if (surface == nullptr) {
      why = Failed("SDL_GetWindowSurface");
      return false;
    }
    if (SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, kBackground[0], kBackground[1], kBackground[2])) != 0) {
      why = Failed("SDL_FillRect");
      return false;
    }
    if (SDL_UpdateWindowSurface(window_) != 0) {
      why = Failed("SDL_UpdateWindowSurface");
      return false;
    }
    return true;
  }

  SDL_Window* window_;
  DisplayState& display_;
  std::unique_ptr<X11Window> x11_;
};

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
  // The desktop matches the window to the program's desktop entry by this name: SDL reads it as
  // the X11 window class and the Wayland app id when its video starts, and would otherwise use
  // the executable's file name.
  if (!spec.appId.empty() && (SDL_setenv("SDL_VIDEO_X11_WMCLASS", spec.appId.c_str(), 1) != 0 ||
                              SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", spec.appId.c_str(), 1) != 0)) {
    why = "cannot set the window's class for SDL";
    return nullptr;
  }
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
  // On X11 the background goes straight to the X server. SDL would otherwise draw it through an
  // OpenGL renderer, for which it replaces the window with a new one as it is first drawn.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0 &&
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE) != SDL_TRUE) {
    why = "cannot keep SDL from drawing the window through OpenGL";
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
  auto owned = std::make_unique<SdlWindow>(window, display_);
  if (!RemoveControlBox(window, why)) return nullptr;
  // Losing the display ends the game wherever it is; the cue then sounding stops first, as every
  // other failure's report is given in silence.
  auto lost = [this, title = spec.caption](const std::string& text) {
    if (sound_ != nullptr) SDL_PauseAudioDevice(sound_->DeviceId(), 1);
    display_.mapsNothing = true;  // no box can come up without a display
    ShowMessage(title, text);
  };
  if (!owned->Watch(spec.caption, lost, why)) return nullptr;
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
  // A box is a window too: where the game's own never reached the screen, it would wait unseen.
  if (display_.mapsNothing) {
    std::fprintf(stderr, "%s: no box is shown: the display shows no window\n", title.c_str());
    std::fflush(stderr);
    return;
  }
  if (ShowReportBox(title, text) == BoxEnd::kBySignal) spoken.Abandon();
}  // the spoken report waits, a bounded while, for its text to be handed over

bool SdlPlatform::Dispatch(const SDL_Event& event, EventSink& sink, std::string& why) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (display_.window != nullptr) return display_.window->Repaint(event.window, why);
      break;
    case SDL_KEYDOWN: sink.KeyDown(VirtualKeyFor(event.key.keysym.sym)); break;
    case SDL_QUIT: sink.CloseRequested(); break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0 && sound_ != nullptr && event.adevice.which == sound_->DeviceId())
        sink.SoundDeviceLost();
      break;
    default: break;  // the end of a cue only wakes the wait; everything else is of no interest
  }
  return true;
}

bool SdlPlatform::DispatchPending(EventSink& sink, std::string& why) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    if (!Dispatch(event, sink, why)) return false;
  }
  return true;
}

bool SdlPlatform::ProcessEvents(EventSink& sink, std::string& why) {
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
    return DispatchPending(sink, why);
  }
  int timeout = kSafetyMs;
  if (left >= 0) timeout = ended != nullptr ? left - 2 * kPeriodMs : left + kSafetyMs;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout) == 1 && !Dispatch(event, sink, why)) return false;
  return DispatchPending(sink, why);
}

bool SdlPlatform::WaitForInput(EventSink& sink, std::string& why) {
  SDL_Event event;
  if (SDL_WaitEvent(&event) != 1) {
    why = Failed("SDL_WaitEvent");
    return false;
  }
  return Dispatch(event, sink, why) && DispatchPending(sink, why);
}

}  // namespace platform
