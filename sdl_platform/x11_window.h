// The main window's dealings with an X11 window manager, where SDL 2.26 leaves the game exposed:
// SDL waits without bound for a window manager to map the window, Xlib's default error handler
// ends the process on any X error, and a window manager that starts after the game takes the
// keyboard focus for itself. On every other video driver there is nothing of this to do.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Reports a fatal failure the moment it happens; the program ends right after it returns.
// othersHeld: another thread met the failure first inside SDL and waits there, holding what it
// held (the sound device's lock, as it may be): the report must not wait for any of it.
using FatalReport = std::function<void(const std::string& text, bool othersHeld)>;

class X11Window {
 public:
  // Makes the window's filter SDL's event filter, once for the program's life, before any other
  // thread posts an event: SDL empties its queue whenever the filter is set, an end asked for
  // by a signal with the rest.
  static void TakeEventFilter();

  // Null, and `why` left empty, when the window is not on X11. From the moment this returns
  // until it is destroyed, an X error the game survives is printed and survived, and the loss of
  // the display is reported through `lost`, on the thread that called this, before the program
  // ends.
  static std::unique_ptr<X11Window> For(SDL_Window* window, const std::string& title, FatalReport lost,
                                        std::string& why);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Maps the window and waits until it is viewable, asking again every so often should a
  // window manager that started meanwhile have dropped the request; false once `limit` is up.
  [[nodiscard]] bool MapWithin(std::chrono::milliseconds limit, std::string& why);

  // From now on the window takes the focus back whenever a window manager maps it afresh, and
  // whenever the focus goes to no program's window (the window manager's own, or none).
  void Shown() { shown_ = true; }

  // The event loop hands every event it does not take itself here: the X events the filter kept
  // for it (a window manager framing the window, the focus going), which it answers in Xlib.
  void Handle(const SDL_Event& event);

 private:
  struct Impl;
  explicit X11Window(std::unique_ptr<Impl> impl);
  static int SDLCALL Filter(void* unused, SDL_Event* event);

  std::unique_ptr<Impl> impl_;
  bool shown_ = false;
};

}  // namespace platform
