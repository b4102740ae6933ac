// The box that shows the report of a failure and waits until the player closes it.
#pragma once

#include <string>

namespace report {

enum class BoxEnd {
  kClosed,    // by the player, or no box could be shown
  kBySignal,  // SIGTERM, SIGINT or SIGHUP came: the program is to end at once
};

// Shows title and text in a modal box and returns once it is closed. On Linux that is a
// zenity dialog where zenity is on PATH and a display is set, SDL's own box otherwise; either
// runs in a process group of its own, which SIGTERM, SIGINT or SIGHUP to the program ends at
// once. Says on standard error why, when no box could be shown.
BoxEnd ShowReportBox(const std::string& title, const std::string& text);

#ifndef _WIN32
// Ends the box that is up, with everything it started, for a program about to end outright.
// Safe in a signal handler and on any thread; does nothing while no box is up.
void EndReportBoxNow();
#endif

}  // namespace report
