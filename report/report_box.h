// The box that shows the report of a failure and waits until the player closes it.
#pragma once

#include <string>

namespace platform {

enum class BoxEnd {
  kClosed,    // by the player, or no box could be shown
  kBySignal,  // SIGTERM or SIGINT came: the program is to end at once
};

// Shows title and text in a modal box and returns once it is closed. On Linux that is a
// zenity dialog where zenity is on PATH and a display is set, SDL's own box otherwise; either
// runs in a process group of its own, which SIGTERM or SIGINT to the program ends at once.
// Says on standard error why, when no box could be shown.
BoxEnd ShowReportBox(const std::string& title, const std::string& text);

}  // namespace platform
