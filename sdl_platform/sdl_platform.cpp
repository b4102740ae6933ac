// SDL2 behind the platform layer: one hidden-then-shown window, a blocking event loop and the
// report of a failure, shown, printed and spoken.
#include "sdl_platform/sdl_platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "report/report_box.h"
#include "report/report_speech.h"
#include "sdl_platform/control_box.h"
#include "sdl_platform/key_codes.h"
#include "sdl_platform/x11_window.h"
#include "sound_device/mixer.h"
#include "sound_device/sdl_audio.h"

namespace platform {

namespace {

std::string Failed(const char* call) { return std::string(call) + ": " + SDL_GetError(); }

// How long a window manager may take to put the window on the screen.
constexpr std::chrono::seconds kShowLimit{5};

// The window's plain background: the game draws nothing else.
constexpr Uint8 kBackground[3] = {0, 0, 0};

// The name SDL gives the sink that PipeWire and PulseAudio make when no real output is left.
constexpr const char* kStandInSink = "Dummy Output";

// Where the output the game plays on goes away, PipeWire and PulseAudio (with module-always-sink,
// as desktops load it) move its stream to a stand-in sink that plays nowhere, and SDL opened on
// the default output tells nothing of it: only that some output went, and what is left.
bool RealOutputLeft() {
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name == nullptr || std::strcmp(name, kStandInSink) != 0) return true;
  }
  return false;
}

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

  bool GetHandle(WindowId& handle, std::string& why) override {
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
#ifdef __GLIBC__
  // glibc gives a freed block back to the system at once only if it was mapped on its own, and
  // raises the size for that to the largest such block freed: after the welcome's conversion
  // (megabytes), the cue files read and SDL's decoded copies would stay resident once freed.
  // Held at glibc's starting 128 KiB, each large block comes and goes on its own; they are made
  // once per cue, as it is converted, never on the audio thread.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
#ifndef _WIN32
  if (!platform->endSignals_.Start(why)) return nullptr;
#endif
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
    ShowMessage(title, text, "");
  };
  if (!owned->Watch(spec.caption, lost, why)) return nullptr;
  SDL_StopTextInput();  // the game reads keys, never text
  return owned;
}

std::unique_ptr<SoundRoot> SdlPlatform::CreateSoundRoot(std::string& why) {
  return sound_device::CreateSdlSoundRoot(*this, why);
}

void SdlPlatform::ShowMessage(const std::string& title, const std::string& text, const std::string& detail) {
#ifndef _WIN32
  EndSignals::FailureBeingReported();
#endif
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
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (display_.window != nullptr) return display_.window->Repaint(event.window, why);
      break;
    case SDL_KEYDOWN: sink.KeyDown(VirtualKeyFor(event.key.keysym.sym)); break;
    case SDL_QUIT: sink.CloseRequested(); break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture != 0 || sound_ == nullptr) break;
      if (event.adevice.which == sound_->DeviceId() || !RealOutputLeft()) sink.SoundDeviceLost();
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

SdlPlatform::DeviceLook SdlPlatform::LookAtDevice(bool forAWait) {
  DeviceLook look;
  if (sound_ == nullptr) return look;
  SDL_LockAudioDevice(sound_->DeviceId());
  sound_device::Mixer& mixer = sound_->DeviceMixer();
  look.periodMs = sound_->PeriodMilliseconds();
  look.left = mixer.MillisecondsLeft();
  look.stalled = mixer.MillisecondsWithoutProgress();
  look.settled = mixer.DeviceSettled();
  look.ended = mixer.CueEndedSignal();
  // The callback is held off, so a post still pending is from a cue that is over.
  if (forAWait && look.ended != nullptr && look.left >= 0) {
    while (SDL_SemTryWait(look.ended) == 0) {
    }
  }
  SDL_UnlockAudioDevice(sound_->DeviceId());
  return look;
}

void SdlPlatform::WatchProgress(const DeviceLook& look, EventSink& sink) {
  const Uint64 now = SDL_GetTicks64();
  // While the game itself was not running (stopped, suspended, starved of the processor) the
  // device may not have been either: that stretch is no sign of a lost device.
  if (now - lastLookAt_ > static_cast<Uint64>(kLookMs) * 2) watchedSince_ = now;
  lastLookAt_ = now;
  if (look.stalled < 0) return;
  const auto watched = std::min(look.stalled, static_cast<std::int64_t>(now - watchedSince_));
  if (watched > (look.settled ? kStallBoundMs : kStartBoundMs)) sink.SoundDeviceLost();
}

bool SdlPlatform::ProcessEvents(EventSink& sink, std::string& why) {
  // The mixer posts an event at the end of the cue, so this sleeps until then or until a key.
  // The timeout is only a safety net, should that event be lost to a full queue.
  constexpr int kSafetyMs = 50;
  const DeviceLook look = LookAtDevice(true);
  WatchProgress(look, sink);
  // Frames go out a period at a time, ahead of playing: within the final stretch, the callback
  // that hands over a cue's last sample is near. The event wait aims a little short of it, so
  // that it never turns into a string of tiny timeouts while the count of frames left stands.
  const int finalStretchMs = 3 * look.periodMs;
  if (look.ended != nullptr && look.left >= 0 && look.left <= finalStretchMs) {
    // The end is near: sleep on the callback's own signal, which wakes this thread directly
    // rather than through the window system; what arrived meanwhile is handled right after.
    SDL_SemWaitTimeout(look.ended, static_cast<Uint32>(look.left + kSafetyMs));
    return DispatchPending(sink, why);
  }
  int timeout = kSafetyMs;
  if (look.left >= 0) {
    timeout = look.ended != nullptr ? look.left - 2 * look.periodMs : look.left + kSafetyMs;
    timeout = std::min(timeout, kLookMs);  // the device's progress is looked at again by then
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout) == 1 && !Dispatch(event, sink, why)) return false;
  return DispatchPending(sink, why);
}

bool SdlPlatform::WaitForInput(EventSink& sink, std::string& why) {
  SDL_Event event;
  const DeviceLook look = LookAtDevice(false);
  WatchProgress(look, sink);
  if (look.stalled >= 0) {
    // A cue that nothing waits for is sounding: the device's progress is looked at while it does.
    if (SDL_WaitEventTimeout(&event, kLookMs) == 1 && !Dispatch(event, sink, why)) return false;
  } else {
    // Nothing sounds and no cue is due: the one time the device may move to its longer period.
    const int againMs = sound_ != nullptr ? sound_->MoveBetweenCues() : -1;
    if (againMs >= 0) {
      if (SDL_WaitEventTimeout(&event, againMs) == 1 && !Dispatch(event, sink, why)) return false;
    } else {
      if (SDL_WaitEvent(&event) != 1) {
        why = Failed("SDL_WaitEvent");
        return false;
      }
      if (!Dispatch(event, sink, why)) return false;
    }
  }
  return DispatchPending(sink, why);
}

}  // namespace platform
