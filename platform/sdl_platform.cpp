// SDL2 behind the platform layer: one hidden-then-shown window, a blocking event loop and the
// report of a failure, shown, printed and spoken.
#include "platform/sdl_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/control_box.h"
#include "platform/key_codes.h"
#include "report/report_box.h"
#include "report/report_speech.h"
#include "sound_device/mixer.h"
#include "sound_device/sdl_audio.h"

namespace platform {

namespace {

std::string Failed(const char* call) { return std::string(call) + ": " + SDL_GetError(); }

// The name SDL gives the sink that PipeWire and PulseAudio make when no real output is left.
constexpr const char* kStandInSink = "Dummy Output";

class SdlWindow final : public Window {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  // Goes after the sound device and its threads (the game's shutdown closes the device first).
  ~SdlWindow() override {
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

void SdlPlatform::ShowMessage(const std::string& title, const std::string& text, const std::string& detail) {
#ifndef _WIN32
  EndSignals::FailureBeingReported();
#endif
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s: %s\n", title.c_str(), detail.c_str());
  std::fflush(stderr);
  SpokenReport spoken(title, text);  // heard while the box comes up
  if (ShowReportBox(title, text) == BoxEnd::kBySignal) spoken.Abandon();
}  // the spoken report waits, a bounded while, for its text to be handed over

void SdlPlatform::Dispatch(const SDL_Event& event, EventSink& sink) {
  switch (event.type) {
    case SDL_KEYDOWN: sink.KeyDown(VirtualKeyFor(event.key.keysym.sym)); break;
    case SDL_QUIT: sink.CloseRequested(); break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture != 0 || sound_ == nullptr) break;
      if (event.adevice.which == sound_->DeviceId() || !RealOutputLeft()) sink.SoundDeviceLost();
      break;
    default: break;  // the end of a cue only wakes the wait; everything else is of no interest
  }
}

void SdlPlatform::DispatchPending(EventSink& sink) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) Dispatch(event, sink);
}

SdlPlatform::DeviceLook SdlPlatform::LookAtDevice(bool forAWait) {
  DeviceLook look;
  if (sound_ == nullptr) return look;
  SDL_LockAudioDevice(sound_->DeviceId());
  Mixer& mixer = sound_->DeviceMixer();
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

bool SdlPlatform::ProcessEvents(EventSink& sink, std::string&) {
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
    DispatchPending(sink);
    return true;
  }
  int timeout = kSafetyMs;
  if (look.left >= 0) {
    timeout = look.ended != nullptr ? look.left - 2 * look.periodMs : look.left + kSafetyMs;
    timeout = std::min(timeout, kLookMs);  // the device's progress is looked at again by then
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout) == 1) Dispatch(event, sink);
  DispatchPending(sink);
  return true;
}

bool SdlPlatform::WaitForInput(EventSink& sink, std::string& why) {
  SDL_Event event;
  const DeviceLook look = LookAtDevice(false);
  WatchProgress(look, sink);
  if (look.stalled >= 0) {
    // A cue that nothing waits for is sounding: the device's progress is looked at while it does.
    if (SDL_WaitEventTimeout(&event, kLookMs) == 1) Dispatch(event, sink);
  } else {
    if (SDL_WaitEvent(&event) != 1) {
      why = Failed("SDL_WaitEvent");
      return false;
    }
    Dispatch(event, sink);
  }
  DispatchPending(sink);
  return true;
}

}  // namespace platform
