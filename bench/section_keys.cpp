// Keys pressed through the X server, each starting a half-second cue that cuts off the last:
// key-down to the callback that hands over the cue's first sample, and to the last sample of
// the cue it cuts off.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "bench/x_keys.h"
#include "sound_device/adaptive_period.h"
#include "sound_device/device_rate.h"

namespace bench {

namespace {

constexpr int kPresses = 600;

// The period the device opens at on this driver and rate, which the goals are set against: on the
// Linux sound servers the short one, which a key meets unless callbacks came late.
double StartPeriodMs(int rate) {
  return 1000.0 * sound_device::StartPeriodFramesFor(rate, SDL_GetCurrentAudioDriver()) / rate;
}

struct KeyDownSeen {
  Uint32 sdlTicks = 0;         // the event's own timestamp
  std::uint64_t pushed = 0;    // when SDL queued it
  std::uint64_t handled = 0;   // when PlayCue was entered
  std::uint64_t returned = 0;  // when PlayCue returned
};

std::vector<KeyDownSeen>* g_seen = nullptr;

int SDLCALL WatchKeys(void*, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN && g_seen != nullptr) g_seen->push_back({event->key.timestamp, Now(), 0, 0});
  return 0;
}

}  // namespace

int RunKeys(BenchApp& app) {
  // The game's start-up has played the welcome: the device's first hand-over comes late
  // (reported on its own), and that is not what a key meets later.
  const std::vector<Stretch> warm = app.Probe().Snapshot();
  const double startUpMs = warm.empty() ? -1 : Ms(app.LoadStartedAt(), warm.front().at);
  app.Probe().Clear();

  TickClock ticks;
  ticks.Calibrate();
  std::vector<KeyDownSeen> seen;
  seen.reserve(kPresses + 16);
  g_seen = &seen;
  SDL_AddEventWatch(WatchKeys, nullptr);
  std::size_t handledCount = 0;
  // Up and Down go to the game, which plays the number's cue without waiting, as it does for a
  // player.
  app.beforeKey = [&] { seen[handledCount].handled = Now(); };
  app.afterKey = [&] {
    seen[handledCount].returned = Now();
    ++handledCount;
  };

  std::vector<std::uint64_t> sent(kPresses);
  std::atomic<bool> senderDone{false};
  std::atomic<bool> abandon{false};
  bool sendFailed = false;
  std::thread sender([&] {
    XKeys keys;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> gapMs(80, 140);  // unrelated to the period's phase
    for (int i = 0; i < kPresses && keys.Ok() && !abandon; ++i) {
      SDL_Delay(static_cast<Uint32>(gapMs(random)));
      sent[static_cast<std::size_t>(i)] = Now();
      if (!keys.Tap(i % 2 == 0 ? "Up" : "Down")) sendFailed = true;
    }
    if (!keys.Ok()) sendFailed = true;
    SDL_Delay(600);  // the last cue ends
    senderDone = true;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
  std::string why;
  try {
    while (!senderDone) {
      if (!app.Platform().WaitForInput(app, why)) break;
    }
  } catch (...) {
    abandon = true;  // the thread must be joined before the failure goes on up
    sender.join();
    throw;
  }
  sender.join();
  SDL_DelEventWatch(WatchKeys, nullptr);
  g_seen = nullptr;
  if (sendFailed || handledCount != kPresses) {
    std::fprintf(stderr, "keys: %zu of %d key-downs arrived%s %s\n", handledCount, kPresses,
                 sendFailed ? " (XTest failed)" : "", why.c_str());
    return 1;
  }

  const std::vector<Stretch> stretches = app.Probe().Snapshot();
  std::vector<double> stampGrain, toFirst, pushedToFirst, sentToFirst, cutOff, handler, period, frames;
  std::size_t j = 0, missing = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    handler.push_back(Ms(seen[i].handled, seen[i].returned));
    while (j < stretches.size() && !(stretches[j].First() && stretches[j].at >= seen[i].handled)) ++j;
    const bool sounded =
        j < stretches.size() && (i + 1 == seen.size() || stretches[j].at < seen[i + 1].handled);
    if (!sounded) {
      std::fprintf(stderr, "keys: key-down %zu started no cue\n", i);
      ++missing;
      continue;
    }
    const Stretch& first = stretches[j];
    toFirst.push_back(ticks.TicksAt(first.at) - seen[i].sdlTicks);
    stampGrain.push_back(ticks.TicksAt(seen[i].pushed) - seen[i].sdlTicks);
    if (toFirst.back() > 15) std::fprintf(stderr, "keys: key-down %zu: %.1f ms\n", i, toFirst.back());
    pushedToFirst.push_back(Ms(seen[i].pushed, first.at));
    sentToFirst.push_back(Ms(sent[i], first.at));
    if (j > 0 && stretches[j - 1].voice != first.voice && !stretches[j - 1].Last())
      cutOff.push_back(ticks.TicksAt(stretches[j - 1].at) - seen[i].sdlTicks);
  }
  for (std::size_t k = 1; k < stretches.size(); ++k) {
    if (stretches[k].voice == stretches[k - 1].voice && !stretches[k].First()) {
      period.push_back(Ms(stretches[k - 1].at, stretches[k].at));
      frames.push_back(static_cast<double>(stretches[k].Frames()));
    }
  }
  if (missing > 0) std::fprintf(stderr, "keys: %zu key-downs started no cue\n", missing);

  const int rate = sound_device::DeviceRateFor(nullptr);
  const double periodMs = StartPeriodMs(rate);
  char goal[64];
  const Summary first = Summarize(toFirst);
  std::snprintf(goal, sizeof goal, "p99 <= %.1f ms (period + 1 ms)", periodMs + 1.0);
  const Summary queued = Summarize(pushedToFirst);
  PrintRow("Key-down, from when SDL stamps it, to first sample handed over", queued, "ms", 2, goal,
           Verdict(queued.p99 <= periodMs + 1.0 && missing == 0));
  PrintRow("Key-down, from its whole-millisecond SDL timestamp, to first sample", first, "ms", 2,
           "(same, read from SDL's whole-ms stamp: see the notes)", "");
  PrintRow("  the stamping moment less the stamp, in SDL ticks", Summarize(stampGrain), "ms", 2,
           "(0 to 1 if the stamp were the floor)", "");
  PrintRow("Key sent with XTest to first sample handed over", Summarize(sentToFirst), "ms", 2,
           "(same, from the X client)", "");
  PrintRow("The shell's KeyDown, the number's cue started inside it", Summarize(handler), "ms", 3,
           "(part of the above)", "");
  const Summary cut = Summarize(cutOff);
  std::snprintf(goal, sizeof goal, "max <= %.1f ms (one period)", periodMs);
  PrintRow("Key-down to last sample of the cue it cuts off", cut, "ms", 2, goal,
           Verdict(cut.max <= periodMs && cut.count + 1 >= seen.size()));
  PrintValue("Start-up: Load to the welcome's first sample handed over", "1", startUpMs, "ms", 1,
             "(once, at start-up)", "");
  PrintRow("Audio callback interval while a cue sounds", Summarize(period), "ms", 2, "(the device period)",
           "");
  std::snprintf(goal, sizeof goal, "(%d asked for at %d Hz)",
                sound_device::StartPeriodFramesFor(rate, SDL_GetCurrentAudioDriver()), rate);
  PrintRow("Frames handed over per callback", Summarize(frames), "frames", 0, goal, "");
  return 0;
}

}  // namespace bench
