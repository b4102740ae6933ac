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
using FatalReport = std::function<void(const std::string& text)>;

class X11Window {
 public:
  // Null, and `why` left empty, when the window is not on X11. From the moment this returns
  // until it is destroyed, an X error the game survives is printed and survived, and the loss of
  // the display is reported through `lost` before the program ends.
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

 private:
  struct Impl;
  explicit X11Window(std::unique_ptr<Impl> impl);
  static int Filter(void* self, SDL_Event* event);

  std::unique_ptr<Impl> impl_;
  bool shown_ = false;
};

}  // namespace platform
