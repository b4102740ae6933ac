// Bringing the shown window forward for another start.
#include "sdl_platform/bring_forward.h"

#include <SDL_syswm.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform {

namespace {

#ifdef SDL_VIDEO_DRIVER_X11

// A startup id ends in "_TIME<server time of the launch>" where the launcher knew it.
Time TimeIn(const std::string& token) {
  const auto at = token.rfind("_TIME");
  if (at == std::string::npos) return CurrentTime;
  char* end = nullptr;
  const unsigned long time = std::strtoul(token.c_str() + at + 5, &end, 10);
  return end != nullptr && *end == '\0' ? static_cast<Time>(time) : CurrentTime;
}

// The X server's present time, read off the PropertyNotify of an empty change to a property of
// the window: window managers refuse an activation that bears no time, or one older than the
// player's last key in the focused window.
Time ServerTime(Display* display, ::Window window) {
  const Atom stamp = XInternAtom(display, "_HOLLENBY_TIME_STAMP", False);
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XSync(display, False);
  XEvent event;
  auto match = [](Display*, XEvent* seen, XPointer wanted) -> Bool {
    return seen->type == PropertyNotify && seen->xproperty.atom == *reinterpret_cast<Atom*>(wanted);
  };
  Atom wanted = stamp;
  if (XCheckIfEvent(display, &event, match, reinterpret_cast<XPointer>(&wanted)) == False) return CurrentTime;
  return event.xproperty.time;
}

bool WindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool runs = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                       &type, &format, &count, &after, &data) == Success &&
                    count == 1;
  if (data != nullptr) XFree(data);
  return runs;
}

bool X11BringForward(SDL_Window* window, const std::string& token) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  Time time = TimeIn(token);
  if (time == CurrentTime) time = ServerTime(display, xwindow);
  if (WindowManagerRuns(display)) {
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = xwindow;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1;  // asked by the program itself
    activate.xclient.data.l[1] = static_cast<long>(time);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &activate);
  } else {
    XRaiseWindow(display, xwindow);
    XSetInputFocus(display, xwindow, RevertToParent, time);
  }
  XFlush(display);
  return true;
}

#endif

}  // namespace

void BringForward(SDL_Window* window, const std::string& token) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  if ((flags & SDL_WINDOW_SHOWN) == 0) return;  // not shown yet: it takes the focus as it shows
  if ((flags & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
#ifdef SDL_VIDEO_DRIVER_X11
  if (X11BringForward(window, token)) return;
#endif
  // SDL 2.26 cannot hand another start's token on to its Wayland window (xdg-activation): it
  // asks the compositor with one of its own, which a compositor may grant or turn into a
  // request for attention.
  (void)token;
  SDL_RaiseWindow(window);
  (void)SDL_SetWindowInputFocus(window);
#ifdef _WIN32
  // The other start allowed this process the foreground (AllowSetForegroundWindow).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS)
    SetForegroundWindow(info.info.win.window);
#endif
}

}  // namespace platform
