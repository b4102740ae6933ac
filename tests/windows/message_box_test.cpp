// The report box as Windows shows it: titled as asked, the text inside, one button, OK, which
// closes it and lets the program go on.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "sdl_platform/sdl_platform.h"

namespace {

constexpr const char* kTitle = "Hollenby message box check";
constexpr const char* kText = "Sound driver error.";

struct Child {
  HWND hwnd;
  std::string className;
  std::string text;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM children) {
  char className[64] = {};
  char text[256] = {};
  GetClassNameA(hwnd, className, sizeof className);
  GetWindowTextA(hwnd, text, sizeof text);
  reinterpret_cast<std::vector<Child>*>(children)->push_back({hwnd, className, text});
  return TRUE;
}

std::vector<Child> ChildrenOf(HWND parent) {
  std::vector<Child> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

bool IsButton(const Child& child) { return _stricmp(child.className.c_str(), "Button") == 0; }

// The box with this title once its buttons are there: the window comes before its controls.
HWND WaitForBox(const char* title, std::chrono::milliseconds bound, std::vector<Child>& children) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    HWND hwnd = FindWindowA(nullptr, title);
    children = hwnd != nullptr ? ChildrenOf(hwnd) : std::vector<Child>{};
    for (const Child& child : children)
      if (IsButton(child)) return hwnd;
    if (std::chrono::steady_clock::now() > until) return hwnd;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(WindowsMessageBox, ShowsTheTextWithOneOkButtonThatClosesIt) {
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(platform) << why;

  // The box is modal: it runs on a thread of its own while this one looks at it.
  std::promise<void> closed;
  std::future<void> closedFuture = closed.get_future();
  std::thread shower([&] {
    platform->ShowMessage(kTitle, kText, "");
    closed.set_value();
  });

  std::vector<Child> children;
  HWND box = WaitForBox(kTitle, std::chrono::seconds(20), children);
  std::vector<Child> buttons;
  bool textShown = false;
  for (const Child& child : children) {
    if (IsButton(child)) buttons.push_back(child);
    if (child.text == kText) textShown = true;
  }
  // Pressed as a player would press it, whatever the outcome of the checks.
  if (!buttons.empty()) PostMessageA(buttons.front().hwnd, BM_CLICK, 0, 0);
  const bool closedInTime = closedFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!closedInTime && box != nullptr) PostMessageA(box, WM_CLOSE, 0, 0);  // do not hang on
  shower.join();

  ASSERT_NE(box, nullptr) << "no window titled " << kTitle;
  EXPECT_TRUE(textShown);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons.front().text, "OK");
  EXPECT_TRUE(closedInTime) << "the box did not close when OK was pressed";
}

}  // namespace
