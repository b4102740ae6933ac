// The wait for a cue's end: how soon a waited PlayCue returns after the last sample is handed
// over, and what the process costs while it waits, next to a loop that polls and sleeps 1 ms.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "bench/thread_stats.h"
#include "core/program_end.h"

namespace bench {

namespace {

constexpr int kCpuCues = 3;       // of ten seconds each
constexpr Uint32 kWindowMs = 50;  // one CPU sample per window
// Longer than any sink's latency: the start-up's last cue has been heard when it is over.
constexpr Uint32 kStartUpHeardMs = 500;

// The comparison: the status polled in a loop that handles events and sleeps 1 ms.
void PollCue(platform::SoundDevice& device) {
  std::string why;
  auto buffer = device.CreateBufferFromFile(kTenSecondCue, {0xC2, 44100}, why);
  // The chain stops at the first refusal, so why still holds that step's reason when Fatal reports
  // it.
  if (!buffer || !buffer->SetVolume(0, why) || !buffer->SetPan(0, why) || !buffer->Play(why))
    core::Fatal("polled cue: " + why);
  for (;;) {
    std::int32_t status = 0;
    if (!buffer->GetStatus(status, why)) core::Fatal("polled cue: " + why);
    if (status != platform::kStatusPlaying) break;
    SDL_Event event;
    // Events are taken off the queue and dropped; their handling is part of the polling cost being
    // compared.
    while (SDL_PollEvent(&event) == 1) {
    }
    SDL_Delay(1);
  }
}

}  // namespace

int RunWaitEnd(BenchApp& app) {
  const ThreadId self = ThreadId::Current();
  std::vector<double> lag, wakes, toPost, postToReturn;
  for (int i = 0; i < kSamples; ++i) {
    // Cleared before each cue, so the snapshot below holds stretches of this cue alone and back()
    // is its end.
    app.Probe().Clear();
    const long before = VoluntarySwitches(self);
    app.Form().PlayCue(kShortCue, 0, true);
    const std::uint64_t returned = Now();
    // The switch count is read after the return has been stamped, so the time spent reading it
    // stays out of the lag.
    wakes.push_back(static_cast<double>(VoluntarySwitches(self) - before));
    const std::vector<Stretch> stretches = app.Probe().Snapshot();
    // Without a final stretch there is no end to measure from, so the whole section fails rather
    // than skip one sample.
    if (stretches.empty() || !stretches.back().Last()) {
      std::fprintf(stderr, "wait-end: the waited cue returned before its last sample\n");
      return 1;
    }
    lag.push_back(Ms(stretches.back().at, returned));
    // Splits the lag in two: for one cue the parts add up to it, say 0.3 ms to the post and 0.1 ms
    // to the return for a lag of 0.4 ms. The printed percentiles need not add up, as each part is
    // sorted separately.
    const std::uint64_t endPosted = app.Probe().EndPostedAt();
    toPost.push_back(Ms(stretches.back().at, endPosted));
    postToReturn.push_back(Ms(endPosted, returned));
  }
  const Summary s = Summarize(lag);
  // With 500 samples p99 is the 495th smallest, so up to five slower returns can still meet the
  // goal.
  PrintRow("Last sample handed over to waited PlayCue's return (50 ms cue)", s, "ms", 3, "p99 <= 1 ms",
           Verdict(s.p99 <= 1.0));
  PrintRow("  of which: last sample to the end event posted", Summarize(toPost), "ms", 3, "", "");
  PrintRow("  of which: end event posted to PlayCue's return", Summarize(postToReturn), "ms", 3, "", "");
  PrintRow("Main-thread sleeps per waited 50 ms cue", Summarize(wakes), "", 0,
           "(2: a timed wake near the end, then the callback's signal)", "");
  return 0;
}

int RunCpu(BenchApp& app, bool poll) {
  std::unique_ptr<platform::SoundRoot> root;
  std::unique_ptr<platform::SoundDevice> device;
  if (poll) {
    std::string why;
    root = app.Platform().CreateSoundRoot(why);
    if (root) device = root->CreateSoundDevice("", why);
    if (!device) {
      std::fprintf(stderr, "cpu-poll: %s\n", why.c_str());
      return 1;
    }
  }

  const ThreadId mainThread = ThreadId::Current();
  std::atomic<int> cueNumber{0};  // odd while a cue sounds
  std::atomic<bool> stop{false};
  std::vector<double> processPct, mainPct, mainWakesPerS;
  // The start-up's speech is no part of the wait, nor of the gaps heard in it (bench/gaps.py
  // counts from this line on).
  SDL_Delay(kStartUpHeardMs);
  std::printf("%s\n", kTonesFollow);
  std::fflush(stdout);
  std::thread sampler([&] {
    const ThreadId me = ThreadId::Current();
    int lastCue = cueNumber;
    double lastProcess = ProcessCpuMs() - ThreadCpuMs(me);
    double lastMain = ThreadCpuMs(mainThread);
    long lastSwitches = VoluntarySwitches(mainThread);
    std::uint64_t lastAt = Now();
    while (!stop) {
      SDL_Delay(kWindowMs);
      const int cue = cueNumber;
      const double process = ProcessCpuMs() - ThreadCpuMs(me);  // the sampler left out
      const double main = ThreadCpuMs(mainThread);
      const long switches = VoluntarySwitches(mainThread);
      const std::uint64_t at = Now();
      if (cue == lastCue && cue % 2 == 1) {  // the whole window inside one sounding cue
        const double wallMs = Ms(lastAt, at);
        processPct.push_back(100.0 * (process - lastProcess) / wallMs);
        mainPct.push_back(100.0 * (main - lastMain) / wallMs);
        mainWakesPerS.push_back(1000.0 * static_cast<double>(switches - lastSwitches) / wallMs);
      }
      lastCue = cue;
      lastProcess = process;
      lastMain = main;
      lastSwitches = switches;
      lastAt = at;
    }
  });

  const ThreadId samplerThread{sampler.native_handle(), 0};  // its CPU clock is all that is read
  const double began = ProcessCpuMs() - ThreadCpuMs(samplerThread);
  const std::uint64_t beganAt = Now();
  for (int i = 0; i < kCpuCues; ++i) {
    ++cueNumber;
    if (poll)
      PollCue(*device);
    else
      app.Form().PlayCue(kTenSecondCue, 0, true);
    ++cueNumber;
  }
  const double ended = ProcessCpuMs() - ThreadCpuMs(samplerThread);
  const std::uint64_t endedAt = Now();
  stop = true;
  sampler.join();

  const double wholePct = 100.0 * (ended - began) / Ms(beganAt, endedAt);
  const char* how = poll ? "polled, 1 ms sleeps" : "waited PlayCue";
  const Summary process = Summarize(processPct);
  PrintRow(std::string("CPU of the process, 50 ms windows (") + how + ")", process, "%", 2,
           poll ? "(comparison)" : "< 1.5 % of a core", poll ? "" : Verdict(process.p99 < 1.5));
  PrintValue(std::string("CPU of the process less the sampler, over 3 x 10 s cues (") + how + ")", "30 s",
             wholePct, "%", 2, poll ? "(comparison)" : "< 1.5 % of a core",
             poll ? "" : Verdict(wholePct < 1.5));
  PrintRow(std::string("CPU of the main thread (") + how + ")", Summarize(mainPct), "%", 3, "", "");
  const Summary wakes = Summarize(mainWakesPerS);
  PrintRow(std::string("Main-thread wake-ups per second (") + how + ")", wakes, "/s", 0,
           poll ? "(comparison)" : "0 while no event arrives", poll ? "" : Verdict(wakes.p99 == 0.0));
  return 0;
}

}  // namespace bench
