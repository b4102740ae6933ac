// The zenity dialog that shows a report where zenity is installed: a GTK window, which screen
// readers such as Orca find on the accessibility bus and read, unlike SDL's own X11 box.
#pragma once

#include <string>
#include <vector>

namespace report {

// The first executable file called name in a folder of PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// The argument list for zenity's error box, titled title, showing text exactly as it stands:
// no markup is interpreted, since a report may hold a cue's file name.
std::vector<std::string> ZenityErrorArguments(const std::string& zenity, const std::string& title,
                                              const std::string& text);

}  // namespace report
