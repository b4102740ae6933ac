// The in-process benchmark sections; each prints its table rows and returns 0, or 1 after
// saying on standard error what went wrong.
#pragma once

#include "bench/bench_app.h"

namespace bench {

// Cue files every section finds in the working directory (written by main).
inline constexpr const char* kShortCue = "tone_0.05.wav";
inline constexpr const char* kHalfSecondCue = "tone_0.5.wav";
inline constexpr const char* kFiveSecondCue = "tone_5.wav";
inline constexpr const char* kMinuteCue = "tone_60.wav";
inline constexpr const char* kTenSecondCue = "tone_10.wav";

inline constexpr int kSamples = 500;

// The line the CPU sections print as their long tones begin, the start-up's cues heard.
inline constexpr const char* kTonesFollow = "# the 10 s tones follow";

int RunKeys(BenchApp& app);            // key to first sample, cut-off, the callback period
int RunWaitEnd(BenchApp& app);         // end of a waited cue to PlayCue's return
int RunHandler(BenchApp& app);         // time inside PlayCue for cues of three lengths
int RunMemory(BenchApp& app);          // resident memory over 10,000 cues
int RunCpu(BenchApp& app, bool poll);  // CPU while a cue is waited, or polled as a comparison
int RunPeriods(BenchApp& app);         // the bare SDL device's CPU at several periods
int RunFloor(BenchApp& app);           // the same at the game's period, started as the game starts it
int RunGamePeriod(BenchApp& app);      // the game's period here, in frames, and the one it starts at

}  // namespace bench
