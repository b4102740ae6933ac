// hollenby_bench SECTION: runs one benchmark section on the game's real SDL platform and cue
// player and prints its rows of the results table. Run from scripts/bench.sh, which gives it an
// X server and a sound server and a working directory holding the game's cue pack.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "bench/sections.h"
#include "bench/tone_wav.h"
#include "core/program_end.h"

namespace {

bool WriteCues() {
  struct Tone {
    const char* name;
    double seconds;
  };
  static const Tone kTones[] = {{bench::kShortCue, 0.05},
                                {bench::kHalfSecondCue, 0.5},
                                {bench::kFiveSecondCue, 5},
                                {bench::kMinuteCue, 60},
                                {bench::kTenSecondCue, 10}};
  for (const Tone& tone : kTones) {
    if (!bench::WriteToneWav(tone.name, tone.seconds)) {
      std::fprintf(stderr, "cannot write %s\n", tone.name);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string section = argc > 1 ? argv[1] : "";
  struct Entry {
    const char* name;
    bool withGame;  // Form1 and its start-up, or only a window
    int (*run)(bench::BenchApp&);
  };
  static const Entry kSections[] = {
      {"keys", true, bench::RunKeys},
      {"wait-end", true, bench::RunWaitEnd},
      {"handler", true, bench::RunHandler},
      {"memory", true, bench::RunMemory},
      {"cpu-wait", true, [](bench::BenchApp& app) { return bench::RunCpu(app, false); }},
      {"cpu-poll", false, [](bench::BenchApp& app) { return bench::RunCpu(app, true); }},
      {"periods", false, bench::RunPeriods},
      {"floor", false, bench::RunFloor},
      {"game-period", false, bench::RunGamePeriod},
  };
  const Entry* chosen = nullptr;
  for (const Entry& e : kSections)
    if (section == e.name) chosen = &e;
  if (chosen == nullptr) {
    std::fprintf(
        stderr,
        "usage: hollenby_bench keys|wait-end|handler|memory|cpu-wait|cpu-poll|periods|floor|game-period\n");
    return 2;
  }
  if (!WriteCues()) return 1;
  XInitThreads();  // the key sender has an X connection of its own on another thread

  // The memory section measures the program as the game runs it: no probe on the mixer.
  bench::BenchApp app(section == "memory" ? 0 : 1 << 17);
  try {
    std::string why;
    if (!app.Start(chosen->withGame, why)) {
      std::fprintf(stderr, "%s: cannot start: %s\n", chosen->name, why.c_str());
      return 1;
    }
    return chosen->run(app);
  } catch (const core::ProgramEnd& end) {
    std::fprintf(stderr, "%s: %s\n", chosen->name, end.report.c_str());
    return 1;
  }
}
