// Presses keys through the X server (XTest), as a player's keyboard would.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace bench {

class XKeys {
 public:
  // Opens its own connection to $DISPLAY; Ok() tells whether that worked.
  XKeys();
  ~XKeys();
  XKeys(const XKeys&) = delete;
  XKeys& operator=(const XKeys&) = delete;

  bool Ok() const { return display_ != nullptr; }
  // Sends a press and a release of the key named like "Up" or "Down" and flushes them to the
  // server; false when the name or the server refuses.
  bool Tap(const std::string& keyName);

 private:
  Display* display_;
};

}  // namespace bench
