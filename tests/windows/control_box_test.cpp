// The game's window as Windows sees it: a caption, no system menu (so no control box), the
// client size asked for; and a video driver without native windows still gives a window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/sdl_platform.h"

namespace {

constexpr int kWidth = 312;
constexpr int kHeight = 213;

struct NativeLook {
  LONG_PTR style = 0;
  RECT client{};
};

// The top-level window with this caption, as user32 reports it.
::testing::AssertionResult LookOf(const char* caption, NativeLook& look) {
  HWND hwnd = FindWindowA(nullptr, caption);
  if (hwnd == nullptr) return ::testing::AssertionFailure() << "no window titled " << caption;
  look.style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (GetClientRect(hwnd, &look.client) == 0)
    return ::testing::AssertionFailure() << "GetClientRect failed: " << GetLastError();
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
  auto window = platform->CreateMainWindow({caption, kWidth, kHeight}, why);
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
}

TEST(WindowsWindow, DummyVideoDriverStillGivesAWindow) {
  ASSERT_EQ(SDL_setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(platform) << why;
  auto window = platform->CreateMainWindow({"Hollenby dummy check", kWidth, kHeight}, why);
  ASSERT_TRUE(window) << why;
  EXPECT_TRUE(window->Show(why)) << why;
  EXPECT_EQ(FindWindowA(nullptr, "Hollenby dummy check"), nullptr);
}

}  // namespace
