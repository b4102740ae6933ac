// SDL2 behind the platform layer: one hidden-then-shown window, a blocking event loop and the
// report of a failure, shown, printed and spoken.
#include "sdl_platform/sdl_platform.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "report/child_environment.h"
#include "report/report_box.h"
#include "report/report_speech.h"
#include "sdl_platform/bring_forward.h"
#include "sdl_platform/control_box.h"
#include "sdl_platform/key_codes.h"
#include "sdl_platform/window_icon.h"
#include "sdl_platform/x11_window.h"
#include "sound_device/audio_driver.h"
#include "sound_device/bounded_close.h"
#include "sound_device/sdl_audio.h"
#ifndef _WIN32
#include "accessibility/screen_reader_window.h"
#endif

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
  // Goes after the sound device and its threads (the game's shutdown closes the device first).
  ~SdlWindow() override {
    display_.window = nullptr;
    x11_.reset();  // its handlers and event filter go before the window they watch
    // An event that arrives while SDL sleeps in its event wait (a key, a device's coming or
    // going) makes SDL 2.26 send a wake-up to this window over a second X connection. Were the
    // window destroyed before the X server took that request, the request would fail (BadWindow)
    // and Xlib would end the program with status 1. Events handled, one round trip over the
    // window's own connection (reading a root window property) lets the server take every request
    // sent before it.
    SDL_PumpEvents();
    SDL_Rect usable;
    (void)SDL_GetDisplayUsableBounds(0, &usable);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Watch(const std::string& title, FatalReport lost, std::string& why) {
    x11_ = X11Window::For(window_, title, std::move(lost), why);
#ifndef _WIN32
    screenReader_ = std::make_unique<accessibility::ScreenReaderWindow>(title);
#endif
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

  // The X events the window's filter kept for the event loop.
  void Handle(const SDL_Event& event) {
    if (x11_ != nullptr) x11_->Handle(event);
  }

  void BringForward(const std::string& token) { platform::BringForward(window_, token); }

  bool GetHandle(WindowId& handle, std::string& why) override {
    handle = SDL_GetWindowID(window_);
    if (handle == 0) {
      why = Failed("SDL_GetWindowID");
      return false;
    }
    return true;
  }

#ifndef _WIN32
  // The screen reader follows the focus into the window and out of it.
  void FollowFocus(const SDL_WindowEvent& event) {
    if (screenReader_ == nullptr || event.windowID != SDL_GetWindowID(window_)) return;
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      screenReader_->Focused(event.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    }
  }
#endif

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
#ifndef _WIN32
  std::unique_ptr<accessibility::ScreenReaderWindow> screenReader_;
#endif
};

std::unique_ptr<SdlPlatform> SdlPlatform::Create(std::string& why) {
  // On Windows SDL expects its own SDL_main to run first; our main is an ordinary one.
  SDL_SetMainReady();
#ifndef _WIN32
  // SDL's handlers only queue a quit for an event loop that may not be running (EndSignals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    why = Failed("SDL_Init");
    return nullptr;
  }
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
  X11Window::TakeEventFilter();  // before anything can be queued, a signal's end among it
#ifndef _WIN32
  if (!platform->endSignals_.Start(why)) return nullptr;
#endif
  return platform;
}

SdlPlatform::~SdlPlatform() {
  otherStarts_.Stop();  // its listener wakes SDL's event loop, so it goes first
#ifndef _WIN32
  endSignals_.StopWaking();  // nothing may be posted to SDL's queue while it goes
#endif
  // SDL_Quit would close a sound device left closing on a server that stopped answering, and so
  // wait for it: everything else is shut down, and the process ends without it.
  if (sound_device::AudioLeftClosing()) {
    SDL_QuitSubSystem(SDL_WasInit(0) & ~static_cast<Uint32>(SDL_INIT_AUDIO));
  } else {
    SDL_Quit();
  }
}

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
  SetWindowIcon(window);
  // Losing the display ends the game wherever it is; the cue then sounding stops first, as every
  // other failure's report is given in silence. A thread that met the loss first may hold the
  // device locked, and then feeds it nothing anyway.
  auto lost = [this, title = spec.caption](const std::string& text, bool othersHeld) {
    if (!othersHeld) sound_.Hush();
    display_.mapsNothing = true;  // no box can come up without a display
    ShowMessage(title, text, "");
  };
  if (!owned->Watch(spec.caption, lost, why)) return nullptr;
  SDL_StopTextInput();  // the game reads keys, never text
  return owned;
}

std::unique_ptr<SoundRoot> SdlPlatform::CreateSoundRoot(std::string& why) {
  return sound_device::CreateSdlSoundRoot(sound_, why);
}

void SdlPlatform::ShowMessage(const std::string& title, const std::string& text, const std::string& detail) {
#ifndef _WIN32
  EndSignals::FailureBeingReported();
#endif
  if (sound_device::ServerBufferIsTheGames()) report::KeepFromChildren(sound_device::kServerBufferVariable);
  otherStarts_.Stop();  // a game reporting its end lets a new start run
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s: %s\n", title.c_str(), detail.c_str());
  std::fflush(stderr);
  report::SpokenReport spoken(title, text);  // heard while the box comes up
  // A box is a window too: where the game's own never reached the screen, it would wait unseen.
  if (display_.mapsNothing) {
    std::fprintf(stderr, "%s: no box is shown: the display shows no window\n", title.c_str());
    std::fflush(stderr);
    return;
  }
  if (report::ShowReportBox(title, text) == report::BoxEnd::kBySignal) spoken.Abandon();
}  // the spoken report waits, a bounded while, for its text to be handed over

bool SdlPlatform::Dispatch(const SDL_Event& event, EventSink& sink, std::string& why) {
  if (otherStarts_.Answer(event, [this](const std::string& token) {
        if (display_.window != nullptr) display_.window->BringForward(token);
      })) {
    return true;
  }
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (display_.window == nullptr) break;
#ifndef _WIN32
      display_.window->FollowFocus(event.window);
#endif
      return display_.window->Repaint(event.window, why);
    case SDL_KEYDOWN: sink.KeyDown(VirtualKeyFor(event.key.keysym.sym)); break;
    case SDL_QUIT: sink.CloseRequested(); break;
    case SDL_AUDIODEVICEREMOVED:
    case SDL_AUDIODEVICEADDED:
      if (event.adevice.iscapture == 0 &&
          sound_.LostWithOutputChange(event.type == SDL_AUDIODEVICEREMOVED, event.adevice.which))
        sink.SoundDeviceLost();
      break;
    default:  // the end of a cue only wakes the wait; the window takes what its X filter kept
      if (display_.window != nullptr) display_.window->Handle(event);
      break;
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

bool SdlPlatform::TakeTurn(sound_device::Turn turn, EventSink& sink, std::string& why) {
  const sound_device::Sleep sleep = sound_.Before(turn);
  if (sleep.lost) sink.SoundDeviceLost();
  if (sleep.cueEnd != nullptr) {
    SDL_SemWaitTimeout(sleep.cueEnd, static_cast<Uint32>(sleep.ms));
    return DispatchPending(sink, why);
  }
  SDL_Event event;
  if (sleep.ms >= 0) {
    if (SDL_WaitEventTimeout(&event, sleep.ms) == 1 && !Dispatch(event, sink, why)) return false;
  } else {
    if (SDL_WaitEvent(&event) != 1) {
      why = Failed("SDL_WaitEvent");
      return false;
    }
    if (!Dispatch(event, sink, why)) return false;
  }
  return DispatchPending(sink, why);
}

// The mixer posts an event at the end of a cue, so a wait for it sleeps until then or until a key.
bool SdlPlatform::ProcessEvents(EventSink& sink, std::string& why) {
  return TakeTurn(sound_device::Turn::kCueChain, sink, why);
}

bool SdlPlatform::WaitForInput(EventSink& sink, std::string& why) {
  return TakeTurn(sound_device::Turn::kIdle, sink, why);
}

}  // namespace platform
