// hollenby_logged LOG: the game as main runs it, with a probe on its sound device that appends a
// line to LOG whenever the device's period does something: opened, more late callbacks seen in a
// wait for a key, moved, closed. bench/side_by_side.py starts it in the game's place to count the
// moves to the longer period; the game itself writes nothing and reads nothing for it.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "game/random.h"
#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"
#include "sound_device/device_probe.h"

namespace {

const char* NameOf(sound_device::PeriodEvent what) {
  switch (what) {
    case sound_device::PeriodEvent::kOpened: return "opened";
    case sound_device::PeriodEvent::kLateSoFar: return "late so far";
    case sound_device::PeriodEvent::kMoved: return "moved";
    case sound_device::PeriodEvent::kClosed: return "closed";
  }
  return "?";
}

// Each line: what, at how many frames, how long after that device opened, and its late callbacks.
class PeriodLog final : public sound_device::DeviceProbe {
 public:
  explicit PeriodLog(std::FILE* file) : file_(file) {}

  void Period(sound_device::PeriodEvent what, int frames, int lateCallbacks) override {
    if (what == sound_device::PeriodEvent::kOpened) openedAt_ = SDL_GetTicks64();
    std::fprintf(file_, "%s at %d frames, %llu ms after opening, %d late callbacks\n", NameOf(what), frames,
                 static_cast<unsigned long long>(SDL_GetTicks64() - openedAt_), lateCallbacks);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
  Uint64 openedAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hollenby_logged LOG\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "a");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  PeriodLog log(file);
  int status = 1;
  {
    std::string why;
    auto platform = platform::SdlPlatform::Create(why);
    if (!platform) {
      std::fprintf(stderr, "%s: Cannot start SDL: %s\n", shell::kProgramTitle, why.c_str());
    } else {
      platform->SetDeviceProbe(&log);
      game::ClockRandom random;
      status = shell::RunHollenby(*platform, random);
    }
  }
  std::fclose(file);
  return status;
}
