// The icon, rendered from the game's SVG at build time into window_icon_pixels.h, handed to SDL.
#include "sdl_platform/window_icon.h"

#ifndef _WIN32
#include <memory>

#include "window_icon_pixels.h"
#endif

namespace platform {

void SetWindowIcon(SDL_Window* window) {
#ifndef _WIN32
  // SDL copies the pixels into the window's property, so the surface over them goes right after.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon::kPixels), icon::kWidth,
                                         icon::kHeight, 32, icon::kWidth * 4, SDL_PIXELFORMAT_ARGB8888),
      SDL_FreeSurface);
  // Without it the window is only shown with the window manager's own icon: no failure.
  if (surface != nullptr) SDL_SetWindowIcon(window, surface.get());
#else
  (void)window;  // SDL's window class carries the .exe's first icon
#endif
}

}  // namespace platform
