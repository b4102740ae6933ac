// The window without a control box: on Windows, the native window loses its WS_SYSMENU style.
#include "sdl_platform/control_box.h"

#ifdef _WIN32
#include <SDL_syswm.h>
#include <windows.h>

#include <cstring>
#endif

namespace platform {

#ifdef _WIN32

namespace {

std::string Win32Failed(const char* call) {
  return std::string(call) + ": Windows error " + std::to_string(GetLastError());
}

}  // namespace

bool RemoveControlBox(SDL_Window* window, std::string& why) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "windows") != 0) return true;  // no native window
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
    why = std::string("SDL_GetWindowWMInfo: ") + SDL_GetError();
    return false;
  }
  HWND hwnd = info.info.win.window;
  // Both calls return 0 for a failure and may return 0 for success too; the error code decides.
  SetLastError(0);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (style == 0 && GetLastError() != 0) {
    why = Win32Failed("GetWindowLongPtrW");
    return false;
  }
  SetLastError(0);
  if (SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_SYSMENU)) == 0 &&
      GetLastError() != 0) {
    why = Win32Failed("SetWindowLongPtrW");
    return false;
  }
  // The frame is cached until told otherwise.
  if (SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED) == 0) {
    why = Win32Failed("SetWindowPos");
    return false;
  }
  return true;
}

#else

bool RemoveControlBox(SDL_Window*, std::string&) { return true; }

#endif

}  // namespace platform
