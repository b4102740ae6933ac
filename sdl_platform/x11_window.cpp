// The main window and the X11 window manager: a bounded map, X errors survived, the focus
// taken back from a window manager that arrives after the game.
#include "sdl_platform/x11_window.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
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

// XWayland names itself by an extension from version 23.1 on; an older one only by the Wayland
// compositor the game was started under, whose display the environment names.
bool OnXWayland(Display* display) {
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  if (XQueryExtension(display, "XWAYLAND", &opcode, &firstEvent, &firstError) != 0) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && wayland[0] != '\0';
}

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

// The display's loss as Xlib tells it, kept for the thread that reports it.
std::atomic<bool> g_lost{false};
std::atomic<bool> g_lostTold{false};  // g_lostText is written
char g_lostText[160] = "";
char g_title[64] = "X";
std::atomic<SDL_threadID> g_reportingThread{0};  // the one that made the window: the event loop's
std::atomic<bool> g_heldElsewhere{false};
// How long another thread that met the loss waits for the event loop's report before it ends
// the process itself: the report is printed and spoken at once (no box without a display), and
// its speech is handed over within a second.
constexpr std::chrono::seconds kReportBound{3};

// Xlib ends the process once this returns, and no X call can work any more: the report is made
// here when this is the event loop's thread, as every other fatal failure is reported, and the
// program ends.
[[noreturn]] void ReportLostDisplay() {
  static bool reporting = false;  // the report itself must not come back here
  if (!reporting && installed != nullptr && installed->lost) {
    reporting = true;
    installed->lost(g_lostText, g_heldElsewhere);
  }
  std::_Exit(1);
}

// Any other thread meets the loss only inside SDL (its audio thread wakes the event wait over
// SDL's second X connection, with the sound device locked), where it may hold SDL's locks: it
// reports nothing and stays here. A lost display is lost to every connection the game has, so
// the event loop meets it on its own at once and reports; should it not, this ends the process.
[[noreturn]] void WaitForTheReport() {
  g_heldElsewhere = true;
  std::this_thread::sleep_for(kReportBound);
  std::fprintf(stderr, "%s: %s\n", g_title, g_lostText);
  std::fflush(stderr);
  std::_Exit(1);
}

int LoseDisplay(Display* display) {
  if (!g_lost.exchange(true)) {
    const char* name = DisplayString(display);
    std::snprintf(g_lostText, sizeof g_lostText,
                  "The display was lost: the connection to X server %s was closed.",
                  name != nullptr ? name : "?");
    g_lostTold = true;
  }
  while (!g_lostTold) std::this_thread::yield();  // another thread is writing the text
  if (SDL_ThreadID() == g_reportingThread) ReportLostDisplay();
  WaitForTheReport();
}

// The window whose filter is SDL's; null while there is none.
std::atomic<X11Window*> g_window{nullptr};

}  // namespace

struct X11Window::Impl {
  Display* display = nullptr;
  ::Window window = 0;
  Handlers handlers;
  Uint8 previousSysWm = SDL_DISABLE;
  bool focusDue = false;  // mapped afresh: take the focus once the window can have it
  // Under XWayland a native Wayland window that takes the focus leaves X's focus with nobody's X
  // window: someone has the keys then, and taking them back would keep the player from leaving
  // the game. The compositor that runs XWayland gives the focus; the game does not fight it.
  bool xwayland = false;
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
    if (xwayland) return false;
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

  // Whether Seen has anything to do for the event: read from the event alone, as SDL's filter
  // runs with SDL's event lock held, which any thread posting an event waits for.
  bool Wanted(const XEvent& event) const {
    switch (event.type) {
      case UnmapNotify:
      case ReparentNotify: return event.xany.window == window;
      case MapNotify: return event.xmap.window == window;
      case Expose: return event.xexpose.window == window;
      case FocusOut:
        // Grabs come and go with a window manager's own keys (Alt+Tab); the focus is not gone.
        return event.xfocus.window == window && event.xfocus.mode == NotifyNormal &&
               event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer;
      default: return false;
    }
  }

  // On the event loop, for an event Wanted kept: the answers need round trips to the X server.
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
        if (FocusIsNobodys()) TakeFocus();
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
  impl->xwayland = OnXWayland(impl->display);
  impl->window = info.info.x11.window;
  impl->handlers.title = title;
  impl->handlers.lost = std::move(lost);
  std::unique_ptr<X11Window> x11(new X11Window(std::move(impl)));
  Impl& owned = *x11->impl_;
  std::snprintf(g_title, sizeof g_title, "%s", title.c_str());
  g_reportingThread = SDL_ThreadID();
  owned.handlers.previousError = XSetErrorHandler(SurviveError);
  owned.handlers.previousIo = XSetIOErrorHandler(LoseDisplay);
  installed = &owned.handlers;
  // Every X event comes by as a window-system event: the filter keeps the few the window answers
  // for the event loop and drops the rest, so the game itself never sees them.
  g_window = x11.get();
  owned.previousSysWm = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return x11;
}

X11Window::~X11Window() {
  SDL_EventState(SDL_SYSWMEVENT, impl_->previousSysWm);
  g_window = nullptr;
  XSetIOErrorHandler(impl_->handlers.previousIo);
  XSetErrorHandler(impl_->handlers.previousError);
  installed = nullptr;
}

void X11Window::TakeEventFilter() { SDL_SetEventFilter(Filter, nullptr); }

int X11Window::Filter(void*, SDL_Event* event) {
  // Also called on other threads, for the events they post: only the type is read of those.
  // Window-system events come from the event loop's own pumping alone.
  if (event->type != SDL_SYSWMEVENT) return 1;
  const X11Window* x11 = g_window;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (x11 == nullptr || !x11->shown_ || message == nullptr || message->subsystem != SDL_SYSWM_X11) return 0;
  return x11->impl_->Wanted(message->msg.x11.event) ? 1 : 0;
}

void X11Window::Handle(const SDL_Event& event) {
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (event.type != SDL_SYSWMEVENT || message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  impl_->Seen(message->msg.x11.event);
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

void X11Window::TakeEventFilter() {}

int X11Window::Filter(void*, SDL_Event*) { return 1; }

void X11Window::Handle(const SDL_Event&) {}

bool X11Window::MapWithin(std::chrono::milliseconds, std::string&) { return true; }

#endif

}  // namespace platform
