// One game per player on Windows, as Windows programs do it: the first start creates a named
// mutex; a start that finds it lets the running game take the foreground (AllowSetForegroundWindow,
// which Windows allows the program the player just started), tells it through a named event, and
// brings its window (SDL's window class with the game's caption) forward itself as well, then ends.
// The running game answers the event from its event loop by bringing its own window forward,
// which also moves the keys where the system (Wine) does not let another process do it.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

std::wstring EventName(const std::string& appId) { return L"Local\\" + Wide(appId) + L".Activate"; }

void BringRunningForward(const std::wstring& caption, const std::wstring& eventName) {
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
  HANDLE asked = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
  if (asked != nullptr) {
    SetEvent(asked);
    CloseHandle(asked);
  }
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

struct Instance::Impl {
  HANDLE mutex = nullptr;
  HANDLE asked = nullptr;  // set by another start: come forward
  HANDLE stop = nullptr;
  std::function<void()> wake;
  std::mutex lock;
  std::condition_variable rearmed;
  bool armed = true;
  bool stopping = false;
  bool pending = false;  // the event came since the last Answer
  std::thread listener;

  ~Impl() {
    if (listener.joinable()) {
      {
        std::lock_guard held(lock);
        stopping = true;
      }
      rearmed.notify_one();
      SetEvent(stop);
      listener.join();
    }
    for (HANDLE handle : {mutex, asked, stop}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }

  void Watch() {
    const HANDLE waited[2] = {asked, stop};
    for (;;) {
      if (WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0) return;
      std::unique_lock held(lock);
      armed = false;
      pending = true;
      held.unlock();
      wake();
      held.lock();
      rearmed.wait(held, [this] { return armed || stopping; });
      if (stopping) return;
    }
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
    BringRunningForward(Wide(caption), EventName(appId));
    claim.anotherRuns = true;
    return claim;
  }
  // Without it the other start still brings the window forward itself.
  impl->asked = CreateEventW(nullptr, FALSE, FALSE, EventName(appId).c_str());
  impl->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  claim.holding = std::make_unique<Instance>(std::move(impl));
  return claim;
}

bool Instance::Listen(std::function<void()> wake, std::string& why) {
  Impl& impl = *impl_;
  if (impl.asked == nullptr || impl.stop == nullptr) return true;
  impl.wake = std::move(wake);
  try {
    impl.listener = std::thread([&impl] { impl.Watch(); });
  } catch (const std::system_error& error) {
    why = std::string("cannot start the listener for other starts: ") + error.what();
    return false;
  }
  return true;
}

void Instance::Answer(const BringForward& bringForward) {
  Impl& impl = *impl_;
  bool came = false;
  {
    std::lock_guard held(impl.lock);
    came = impl.pending;
    impl.pending = false;
    impl.armed = true;
  }
  impl.rearmed.notify_one();
  if (came) bringForward("");
}

}  // namespace single_instance
