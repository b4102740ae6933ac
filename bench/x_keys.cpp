// XTest key presses on a connection of their own.
#include "bench/x_keys.h"

#include <X11/extensions/XTest.h>

namespace bench {

// Sends fake key taps over its own X connection, opened here and closed by the destructor. Tap
// needs an open connection, so check Ok() first.
XKeys::XKeys() : display_(XOpenDisplay(nullptr)) {}

XKeys::~XKeys() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool XKeys::Tap(const std::string& keyName) {
  const KeySym sym = XStringToKeysym(keyName.c_str());
  if (sym == NoSymbol) return false;
  const KeyCode code = XKeysymToKeycode(display_, sym);
  // The name is valid, but no key on the current keyboard map produces it.
  if (code == 0) return false;
  if (XTestFakeKeyEvent(display_, code, True, CurrentTime) == 0) return false;
  if (XTestFakeKeyEvent(display_, code, False, CurrentTime) == 0) return false;
  XFlush(display_);
  return true;
}

}  // namespace bench
