// One game per player on Windows, as Windows programs do it: the first start creates a named
// mutex; a start that finds it takes the running game's window (SDL's window class with the
// game's caption) to the foreground itself, which Windows allows the program the player just
// started, and ends. The running game has nothing to answer.
#include <windows.h>

#include <string>

#include "single_instance/single_instance.h"

namespace single_instance {

namespace {

constexpr const wchar_t* kSdlWindowClass = L"SDL_app";
// The running game may be starting still: its window comes within this.
constexpr DWORD kWindowWaitMs = 1000;
constexpr DWORD kPollMs = 20;

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));  // ASCII names
  return wide;
}

void BringRunningForward(const std::wstring& caption) {
  HWND window = nullptr;
  for (DWORD waited = 0;
       (window = FindWindowW(kSdlWindowClass, caption.c_str())) == nullptr && waited < kWindowWaitMs;
       waited += kPollMs) {
    Sleep(kPollMs);
  }
  if (window == nullptr) return;  // it is starting, and takes the focus itself once shown
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != 0) AllowSetForegroundWindow(owner);
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

struct Instance::Impl {
  HANDLE mutex = nullptr;
  ~Impl() {
    if (mutex != nullptr) CloseHandle(mutex);
  }
};

Instance::Instance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Instance::~Instance() = default;

Claim ClaimGame(const std::string& appId, const std::string& caption) {
  Claim claim;
  auto impl = std::make_unique<Instance::Impl>();
  // Local\: one game per player's session, as on the desktop's bus.
  impl->mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + Wide(appId)).c_str());
  if (impl->mutex == nullptr) return claim;  // runs, as it always has
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    BringRunningForward(Wide(caption));
    claim.anotherRuns = true;
    return claim;
  }
  claim.holding = std::make_unique<Instance>(std::move(impl));
  return claim;
}

bool Instance::Listen(std::function<void()>, std::string&) { return true; }

void Instance::Answer(const BringForward&) {}

}  // namespace single_instance
