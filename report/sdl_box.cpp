// SDL's message box: on X11 a plain Xlib window, on Windows the system's own dialog, which
// Windows screen readers read.
#include "report/sdl_box.h"

#include <SDL.h>

namespace report {

bool ShowSdlBox(const std::string& title, const std::string& text, std::string& why) {
  const SDL_MessageBoxButtonData ok = {
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  const SDL_MessageBoxData box = {0, nullptr, title.c_str(), text.c_str(), 1, &ok, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    why = SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace report
