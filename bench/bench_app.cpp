// Sets up the program's own wiring, or a bare window, for a benchmark section.
#include "bench/bench_app.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/program_end.h"

namespace bench {

BenchApp::BenchApp(std::size_t probeCapacity) : probe_(probeCapacity) {}
BenchApp::~BenchApp() = default;

// The probe is attached before Form1 loads, so it is in place when the sound device starts. On
// false, why holds the reason.
bool BenchApp::Start(bool withGame, std::string& why) {
  platform_ = platform::SdlPlatform::Create(why);
  if (!platform_) return false;
  if (probe_.Capacity() > 0) platform_->SetDeviceProbe(&probe_);
  if (withGame) {
    form_ = std::make_unique<shell::Form1>(*platform_, random_);
    // Read before Load, so that times measured from it include the whole start-up.
    loadStartedAt_ = SDL_GetPerformanceCounter();
    form_->Load();
  } else {
    bareWindow_ =
        platform_->CreateMainWindow({"Hollenby bench", shell::kClientWidth, shell::kClientHeight, ""}, why);
    if (!bareWindow_ || !bareWindow_->Show(why)) return false;
  }
  const Uint64 deadline = SDL_GetTicks64() + 5000;
  // SDL learns of the focus through window events, so the loop must keep processing them; merely
  // sleeping until the 5000 ms deadline would never see it arrive.
  while (SDL_GetKeyboardFocus() == nullptr) {
    if (SDL_GetTicks64() > deadline) {
      why = "the window never got the keyboard focus";
      return false;
    }
    if (!platform_->ProcessEvents(*this, why)) return false;
  }
  return true;
}

void BenchApp::KeyDown(core::KeyCode key) {
  // Either hook may be left empty, and without the game the hooks still run around nothing.
  if (beforeKey) beforeKey();
  if (form_) form_->KeyDown(key);
  if (afterKey) afterKey();
}

void BenchApp::CloseRequested() { core::Fatal("the window was closed during a benchmark"); }

void BenchApp::SoundDeviceLost() {
  if (form_) form_->SoundDeviceLost();  // the game's own report
  core::Fatal("the sound device was lost");
}

// The field must include its colon: "VmRSS:" on a line "VmRSS:   1234 kB" leaves "   1234 kB",
// from which stol skips the blanks, stops at the unit and returns 1234.
long ProcStatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n));
  }
  return -1;
}

}  // namespace bench
