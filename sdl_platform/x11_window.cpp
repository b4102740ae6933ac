// The main window and the X11 window manager: a bounded map, X errors survived, the focus
// taken back from a window manager that arrives after the game.
#include "sdl_platform/x11_window.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

namespace platform {

#ifdef SDL_VIDEO_DRIVER_X11

namespace {

// How often a map request is repeated while the window stays unmapped: a window manager that
// took over the screen between the request and its own start never saw the first one.
constexpr std::chrono::milliseconds kAskAgain{1000};
constexpr std::chrono::milliseconds kPoll{10};
// A window manager that hands the focus straight back to itself is not fought for ever.
constexpr int kMostRetakes = 8;

// Xlib's handlers belong to the process, not to a display; the window they report for.
struct Handlers {
  std::string title;
  FatalReport lost;
  XErrorHandler previousError = nullptr;
  XIOErrorHandler previousIo = nullptr;
};
Handlers* installed = nullptr;

// Every X error reaches here. None of the game's requests can leave it unable to go on (the
// worst is a focus request refused because a window manager has not finished framing the window),
// so the error is told and the game carries on; Xlib's own handler would end the process.
int SurviveError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  char request[128] = "";
  const std::string code = std::to_string(error->request_code);
  XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof request);
  std::fprintf(stderr, "%s: X error survived: %s, request %s\n",
               installed != nullptr ? installed->title.c_str() : "X", text, request);
  std::fflush(stderr);
  return 0;
}

// Xlib ends the process once this returns, and no X call can work any more: the report is
// made here, as every other fatal failure is reported, and the program ends.
[[noreturn]] void EndForLostDisplay(Display* display) {
  static bool reporting = false;  // the report itself must not come back here
  if (!reporting && installed != nullptr && installed->lost) {
    reporting = true;
    const char* name = DisplayString(display);
    installed->lost(std::string("The display was lost: the connection to X server ") +
                    (name != nullptr ? name : "?") + " was closed.");
  }
  std::_Exit(1);
}

int LoseDisplay(Display* display) { EndForLostDisplay(display); }

}  // namespace

struct X11Window::Impl {
  Display* display = nullptr;
  ::Window window = 0;
  Handlers handlers;
  SDL_EventFilter previousFilter = nullptr;
  void* previousFilterData = nullptr;
  Uint8 previousSysWm = SDL_DISABLE;
  bool focusDue = false;  // mapped afresh: take the focus once the window can have it
  int retakes = 0;

  bool Viewable() const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // A window a window manager manages for a program carries WM_STATE; a window manager's own
  // windows (the one some give the focus to when no program should have it, its panels) carry
  // none, and neither does the root.
  bool HasState(::Window candidate, Atom state) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display, candidate, state, 0, 0, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != None;
    if (data != nullptr) XFree(data);
    return has;
  }

  // True when the keys now go to no program's window: nowhere, the root, or the window
  // manager's own. A frame holds its program's window among its children.
  bool FocusIsNobodys() const {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const ::Window root = DefaultRootWindow(display);
    if (focus == None || focus == PointerRoot || focus == root) return true;
    const Atom state = XInternAtom(display, "WM_STATE", True);
    if (state == None) return true;  // no window manager has ever managed a window here
    for (::Window up = focus; up != root && up != None;) {
      if (HasState(up, state)) return false;
      ::Window rootReturn = None;
      ::Window parent = None;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, up, &rootReturn, &parent, &children, &count) == 0) return false;
      if (children != nullptr) {
        bool framesOne = false;
        if (up == focus) {
          for (unsigned int i = 0; i < count && !framesOne; ++i) framesOne = HasState(children[i], state);
        }
        XFree(children);
        if (framesOne) return false;
      }
      up = parent;
    }
    return true;
  }

  void TakeFocus() {
    if (!Viewable()) return;  // still due: the window's next Expose tries again
    focusDue = false;
    if (retakes >= kMostRetakes) return;
    ++retakes;
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
  }

  void Seen(const XEvent& event) {
    switch (event.type) {
      // A window manager that arrives frames the window: it is unmapped, reparented and mapped
      // again (SDL takes the last two off the queue itself).
      case UnmapNotify:
      case ReparentNotify:
        if (event.xany.window == window) {
          focusDue = true;
          retakes = 0;
        }
        break;
      case MapNotify:
        if (event.xmap.window == window) {
          focusDue = true;
          retakes = 0;
          TakeFocus();
        }
        break;
      case Expose:
        if (event.xexpose.window == window && focusDue) TakeFocus();
        break;
      case FocusOut:
        // Grabs come and go with a window manager's own keys (Alt+Tab); the focus is not gone.
        if (event.xfocus.window == window && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer &&
            FocusIsNobodys()) {
          TakeFocus();
        }
        break;
      default: break;
    }
  }
};

X11Window::X11Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<X11Window> X11Window::For(SDL_Window* window, const std::string& title, FatalReport lost,
                                          std::string& why) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
    why = std::string("SDL_GetWindowWMInfo: ") + SDL_GetError();
    return nullptr;
  }
  if (info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = info.info.x11.display;
  impl->window = info.info.x11.window;
  impl->handlers.title = title;
  impl->handlers.lost = std::move(lost);
  std::unique_ptr<X11Window> x11(new X11Window(std::move(impl)));
  Impl& owned = *x11->impl_;
  owned.handlers.previousError = XSetErrorHandler(SurviveError);
  owned.handlers.previousIo = XSetIOErrorHandler(LoseDisplay);
  installed = &owned.handlers;
  // Every X event comes by as a window-system event: the filter reads what it needs and drops
  // them, so the game's own loop never sees them.
  if (SDL_GetEventFilter(&owned.previousFilter, &owned.previousFilterData) != SDL_TRUE) {
    owned.previousFilter = nullptr;
    owned.previousFilterData = nullptr;
  }
  SDL_SetEventFilter(Filter, x11.get());
  owned.previousSysWm = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return x11;
}

X11Window::~X11Window() {
  SDL_EventState(SDL_SYSWMEVENT, impl_->previousSysWm);
  SDL_SetEventFilter(impl_->previousFilter, impl_->previousFilterData);
  XSetIOErrorHandler(impl_->handlers.previousIo);
  XSetErrorHandler(impl_->handlers.previousError);
  installed = nullptr;
}

int X11Window::Filter(void* self, SDL_Event* event) {
  // Also called on the sound device's thread, for the events it posts: only the type is read.
  if (event->type != SDL_SYSWMEVENT) return 1;
  auto* x11 = static_cast<X11Window*>(self);
  if (x11->shown_ && event->syswm.msg != nullptr && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    x11->impl_->Seen(event->syswm.msg->msg.x11.event);
  }
  return 0;
}

bool X11Window::MapWithin(std::chrono::milliseconds limit, std::string& why) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto asked = start;
  Impl& x = *impl_;
  XMapRaised(x.display, x.window);
  XFlush(x.display);
  for (;;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) {
      why = "XGetWindowAttributes failed";
      return false;
    }
    if (attributes.map_state == IsViewable) return true;
    const auto now = Clock::now();
    if (now - start >= limit) {
      const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
      why = attributes.map_state == IsUnmapped
                ? "the window manager did not map it within " + std::to_string(seconds) + " s"
                : "the window manager mapped it but did not put it on the screen within " +
                      std::to_string(seconds) + " s";
      return false;
    }
    if (attributes.map_state == IsUnmapped && now - asked >= kAskAgain) {
      XMapRaised(x.display, x.window);
      XFlush(x.display);
      asked = now;
    }
    SDL_Delay(static_cast<Uint32>(kPoll.count()));
  }
}

#else  // no X11 in this SDL: nothing to deal with

struct X11Window::Impl {};

X11Window::X11Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Window::~X11Window() = default;

std::unique_ptr<X11Window> X11Window::For(SDL_Window*, const std::string&, FatalReport, std::string&) {
  return nullptr;
}

int X11Window::Filter(void*, SDL_Event*) { return 1; }

bool X11Window::MapWithin(std::chrono::milliseconds, std::string&) { return true; }

#endif

}  // namespace platform
