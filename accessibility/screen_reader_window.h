// The game's window as a screen reader sees it: on the desktop's accessibility bus (AT-SPI),
// an application named as the game whose one frame, named likewise, takes and loses the focus
// with the window. All of it runs on a thread of its own, so that neither the bus nor a slow
// screen reader ever holds up the window, a cue or a key; without an accessibility bus it does
// nothing and says nothing.
#pragma once

#include <memory>
#include <string>

namespace accessibility {

class ScreenReaderWindow {
 public:
  // Starts looking for the bus in the background and returns at once.
  explicit ScreenReaderWindow(const std::string& name);
  // Leaves the bus; waits a bounded while only, should the bus not be answering.
  ~ScreenReaderWindow();
  ScreenReaderWindow(const ScreenReaderWindow&) = delete;
  ScreenReaderWindow& operator=(const ScreenReaderWindow&) = delete;

  // The window took (true) or lost the keyboard focus.
  void Focused(bool focused);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by the thread, which may outlive this
};

}  // namespace accessibility
