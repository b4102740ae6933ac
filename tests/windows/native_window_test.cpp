// The game's window as Windows sees it: a caption, no system menu (so no control box), the
// client size asked for, centred on the screen and in front with the keys once shown; and a video
// driver without native windows still gives a window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sdl_platform/sdl_platform.h"

namespace {

constexpr int kWidth = 312;
constexpr int kHeight = 213;

struct NativeLook {
  HWND hwnd = nullptr;
  LONG_PTR style = 0;
  RECT client{};
  POINT clientOrigin{};  // on the screen
};

// The top-level window with this caption, as user32 reports it.
::testing::AssertionResult LookOf(const char* caption, NativeLook& look) {
  look.hwnd = FindWindowA(nullptr, caption);
  if (look.hwnd == nullptr) return ::testing::AssertionFailure() << "no window titled " << caption;
  look.style = GetWindowLongPtrW(look.hwnd, GWL_STYLE);
  if (GetClientRect(look.hwnd, &look.client) == 0)
    return ::testing::AssertionFailure() << "GetClientRect failed: " << GetLastError();
  if (ClientToScreen(look.hwnd, &look.clientOrigin) == 0)
    return ::testing::AssertionFailure() << "ClientToScreen failed";
  return ::testing::AssertionSuccess();
}

void ExpectCaptionWithoutControlBox(const NativeLook& look) {
  EXPECT_EQ(look.style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(look.style & WS_SYSMENU, 0);
  EXPECT_EQ(look.client.right - look.client.left, kWidth);
  EXPECT_EQ(look.client.bottom - look.client.top, kHeight);
}

TEST(WindowsWindow, HasCaptionAndNoControlBoxBeforeAndAfterShowing) {
  ASSERT_EQ(SDL_setenv("SDL_VIDEODRIVER", "windows", 1), 0);
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(platform) << why;
  const char* caption = "Hollenby control box check";
  auto window = platform->CreateMainWindow({caption, kWidth, kHeight, ""}, why);
  ASSERT_TRUE(window) << why;

  NativeLook hidden;
  ASSERT_TRUE(LookOf(caption, hidden));
  EXPECT_EQ(hidden.style & WS_VISIBLE, 0);
  ExpectCaptionWithoutControlBox(hidden);

  ASSERT_TRUE(window->Show(why)) << why;
  NativeLook shown;
  ASSERT_TRUE(LookOf(caption, shown));
  EXPECT_EQ(shown.style & WS_VISIBLE, WS_VISIBLE);
  ExpectCaptionWithoutControlBox(shown);
  EXPECT_EQ(GetForegroundWindow(), shown.hwnd);
  // Centred: the client area's middle at the screen's, give or take the rounding of a halving.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_NEAR(2 * shown.clientOrigin.x + kWidth, screenWidth, 2);
  EXPECT_NEAR(2 * shown.clientOrigin.y + kHeight, screenHeight, 2);
}

TEST(WindowsWindow, DummyVideoDriverStillGivesAWindow) {
  ASSERT_EQ(SDL_setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(platform) << why;
  auto window = platform->CreateMainWindow({"Hollenby dummy check", kWidth, kHeight, ""}, why);
  ASSERT_TRUE(window) << why;
  EXPECT_TRUE(window->Show(why)) << why;
  EXPECT_EQ(FindWindowA(nullptr, "Hollenby dummy check"), nullptr);
}

}  // namespace
