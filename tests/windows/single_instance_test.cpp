// One game per player on Windows: the first claim holds the name; a later one finds it held,
// brings the running game's window to the front from behind another, tells the running game
// (which answers once) and holds nothing; once the first lets go, a start is a first one again.
// And the .exe carries its icon.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "sdl_platform/sdl_platform.h"
#include "single_instance/single_instance.h"

namespace {

constexpr const char* kCaption = "Hollenby second start check";

std::string TestAppId() { return "org.hollenby.SecondStartCheck" + std::to_string(GetCurrentProcessId()); }

// A plain window of another program's kind, in front with the keys, as a player's other window.
HWND OtherWindowInFront() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"HollenbyOtherWindow";
  RegisterClassW(&windowClass);
  HWND other = CreateWindowW(L"HollenbyOtherWindow", L"other window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  SetForegroundWindow(other);
  return other;
}

// Whether the window comes to the front within the bound. Under Wine the window system takes the
// change of foreground through this thread's messages, so they are handled while it waits.
bool ComesToTheFront(HWND window) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (GetForegroundWindow() != window) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);  // a poll's pause, not a wait for the result: the bound above decides
  }
  return true;
}

TEST(WindowsSingleInstance, ASecondStartBringsTheRunningGameForwardAndHoldsNothing) {
  ASSERT_EQ(SDL_setenv("SDL_VIDEODRIVER", "windows", 1), 0);
  const std::string appId = TestAppId();
  auto first = single_instance::ClaimGame(appId, kCaption);
  ASSERT_FALSE(first.anotherRuns);
  ASSERT_NE(first.holding, nullptr);

  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(platform) << why;
  auto window = platform->CreateMainWindow({kCaption, 312, 213, ""}, why);
  ASSERT_TRUE(window) << why;
  ASSERT_TRUE(window->Show(why)) << why;
  HWND game = FindWindowA(nullptr, kCaption);
  ASSERT_NE(game, nullptr);

  HWND other = OtherWindowInFront();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ComesToTheFront(other));

  // The running game is told too, and answers from its own loop.
  std::mutex woken;
  std::condition_variable wakes;
  int wakeUps = 0;
  ASSERT_TRUE(first.holding->Listen(
      [&] {
        std::lock_guard held(woken);
        ++wakeUps;
        wakes.notify_one();
      },
      why))
      << why;

  auto second = single_instance::ClaimGame(appId, kCaption);
  EXPECT_TRUE(second.anotherRuns);
  EXPECT_EQ(second.holding, nullptr);
  EXPECT_TRUE(ComesToTheFront(game)) << "in front: " << GetForegroundWindow() << ", the game: " << game;
  DestroyWindow(other);
  {
    std::unique_lock held(woken);
    EXPECT_TRUE(wakes.wait_for(held, std::chrono::seconds(5), [&] { return wakeUps == 1; }));
  }
  int broughtForward = 0;
  first.holding->Answer([&](const std::string& token) {
    EXPECT_EQ(token, "");
    ++broughtForward;
  });
  EXPECT_EQ(broughtForward, 1);
  // Answered, nothing more comes until another start asks.
  first.holding->Answer([&](const std::string&) { ++broughtForward; });
  EXPECT_EQ(broughtForward, 1);

  // The running game goes: the next start is a first one.
  first.holding.reset();
  auto third = single_instance::ClaimGame(appId, kCaption);
  EXPECT_FALSE(third.anotherRuns);
  EXPECT_NE(third.holding, nullptr);
}

TEST(WindowsSingleInstance, TheGamesExeCarriesItsIcon) {
  const std::string exe = std::string("Z:") + HOLLENBY_EXE;
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << "cannot open " << exe << ": Windows error " << GetLastError();
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr)  // RT_GROUP_ICON
      << "no icon group 1 in " << exe;
  UINT icons = ExtractIconExA(exe.c_str(), -1, nullptr, nullptr, 0);
  EXPECT_GE(icons, 1u);
  FreeLibrary(module);
}

}  // namespace
