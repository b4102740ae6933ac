// The game as ATK objects: one application holding one frame, both named as the game. ATK's
// global root is this application while a tree exists, and the frame takes and loses the
// focus as the window does. Made, used and destroyed on the one thread that runs GLib's
// default main context: ATK is not thread-safe.
#pragma once

#include <atk/atk.h>

#include <string>

#include "accessibility/glib_owned.h"

namespace accessibility {

class AtkTree {
 public:
  // Registers the two object types and makes the tree; the frame starts focused or not.
  AtkTree(const std::string& name, bool focused);
  ~AtkTree();
  AtkTree(const AtkTree&) = delete;
  AtkTree& operator=(const AtkTree&) = delete;

  // Tells the screen reader, through the frame's events, that the window took or lost the
  // focus; nothing when it already had that state.
  void SetFocused(bool focused);

 private:
  gpointer windowInterface_;  // AtkWindow's signals must exist before the bridge hooks them
  Owned<AtkObject> application_;
  Owned<AtkObject> frame_;
};

}  // namespace accessibility
