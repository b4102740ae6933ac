// Time inside PlayCue for a cue that is not waited for (read, decode, convert, hand over), and
// resident memory over many cues.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/sections.h"
#include "bench/stats.h"

namespace bench {

namespace {

// PlayCue of a cue already played: opened and checked, its frames taken from the device's cache.
// The first play, which decodes, is left out.
void PrintNumberCueHit(BenchApp& app) {
  const char* const kNumber = "2.wav";  // of the game's pack, in the working directory
  app.Form().PlayCue(kNumber, 0, false);
  std::vector<double> took;
  for (int i = 0; i < kSamples; ++i) {
    app.Probe().Clear();
    const std::uint64_t entered = Now();
    app.Form().PlayCue(kNumber, 0, false);
    took.push_back(Ms(entered, Now()));
  }
  const Summary s = Summarize(took);
  PrintRow("PlayCue without waiting, a number cue of the game's pack played before", s, "ms", 3,
           "p99 <= 0.05 ms", Verdict(s.p99 <= 0.05));
}

}  // namespace

int RunHandler(BenchApp& app) {
  PrintNumberCueHit(app);
  struct Case {
    const char* cue;
    double seconds;
  };
  static const Case kCases[] = {{kHalfSecondCue, 0.5}, {kFiveSecondCue, 5}, {kMinuteCue, 60}};
  double halfSecondMedian = 0;
  for (const Case& c : kCases) {
    std::vector<double> took;
    for (int i = 0; i < kSamples; ++i) {
      app.Probe().Clear();
      const std::uint64_t entered = Now();
      app.Form().PlayCue(c.cue, 0, false);
      took.push_back(Ms(entered, Now()));
    }
    const Summary s = Summarize(took);
    char figure[96];
    std::snprintf(figure, sizeof figure, "PlayCue without waiting, %g s cue", c.seconds);
    if (c.seconds == 0.5) {
      halfSecondMedian = s.median;
      PrintRow(figure, s, "ms", 3, "p99 < 1 ms", Verdict(s.p99 < 1.0));
    } else {
      char growth[64];
      std::snprintf(growth, sizeof growth, "(median %.0f x the 0.5 s cue's)", s.median / halfSecondMedian);
      PrintRow(figure, s, "ms", 3, growth, "");
    }
  }
  return 0;
}

int RunMemory(BenchApp& app) {
  constexpr int kCues = 10000;
  // The reference: the device running for a few seconds (past the sound server's slow start),
  // events handled, no cue played yet.
  std::string why;
  const Uint64 settled = SDL_GetTicks64() + 3000;
  while (SDL_GetTicks64() < settled) {
    if (!app.Platform().ProcessEvents(app, why)) return 1;
  }
  const long baseline = ProcStatusKb("VmHWM:");
  long at1000 = 0;
  const auto& cues = core::AllCues();
  for (int i = 1; i <= kCues; ++i) {
    app.Form().PlayCue(cues[static_cast<std::size_t>(i) % cues.size()], 0, false);
    SDL_Event event;  // as the game's idle loop would, between keys
    while (SDL_PollEvent(&event) == 1) {
    }
    if (i == 1000) at1000 = ProcStatusKb("VmRSS:");
    if (i % 1000 == 0)
      std::fprintf(stderr, "memory: after %5d cues VmRSS %ld kB, VmHWM %ld kB\n", i, ProcStatusKb("VmRSS:"),
                   ProcStatusKb("VmHWM:"));
  }
  const long at10000 = ProcStatusKb("VmRSS:");
  const long peak = ProcStatusKb("VmHWM:");
  PrintValue("Peak resident memory, window and device only", "1", static_cast<double>(baseline) / 1024.0,
             "MB", 2, "(the reference)", "");
  PrintValue("Peak resident memory over 10,000 cues (the game's 27, in turn)", "10,000 cues",
             static_cast<double>(peak) / 1024.0, "MB", 2, "<= reference + 2 MB",
             Verdict(peak - baseline <= 2048));
  // Every cue stays decoded in the device's format once played, the start-up's included.
  PrintValue("Peak resident memory of the whole process, the same 10,000 cues", "10,000 cues",
             static_cast<double>(peak) / 1024.0, "MB", 2, "<= 20 MB", Verdict(peak <= 20 * 1024));
  PrintValue("Resident memory growth, cue 1,000 to cue 10,000", "9,000 cues",
             static_cast<double>(at10000 - at1000), "kB", 0, "none (0 kB)", Verdict(at10000 - at1000 <= 0));
  return 0;
}

}  // namespace bench
