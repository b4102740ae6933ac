// On Windows the report box is SDL's, which is the system's own dialog: Windows screen readers
// read it, and the system ends it with the program.
#include <cstdio>

#include "report/report_box.h"
#include "report/sdl_box.h"

namespace report {

BoxEnd ShowReportBox(const std::string& title, const std::string& text) {
  std::string why;
  if (!ShowSdlBox(title, text, why))
    std::fprintf(stderr, "%s: no message box: %s\n", title.c_str(), why.c_str());
  return BoxEnd::kClosed;
}

}  // namespace report
