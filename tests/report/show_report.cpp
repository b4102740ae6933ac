// Shows one report as the game does at its end (standard error, speech, box), with a text of the
// check's choosing: a report the game cannot be made to give, such as one full of markup.
#include <cstdio>

#include "sdl_platform/sdl_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: show_report TITLE TEXT\n");
    return 2;
  }
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  if (!platform) {
    std::fprintf(stderr, "show_report: %s\n", why.c_str());
    return 2;
  }
  platform->ShowMessage(argv[1], argv[2], "");
  return 1;  // as the game after a report
}
