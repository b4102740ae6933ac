// bench_keys COUNT MIN_MS MAX_MS: taps Up and Down in turn through the X server (XTest), at
// random gaps between MIN_MS and MAX_MS, and prints the CLOCK_MONOTONIC time of each tap in
// nanoseconds, one a line, for bench/onset.py to match against the sound server's recording.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/x_keys.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_keys COUNT MIN_MS MAX_MS\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  std::uniform_int_distribution<int> gapMs(std::atoi(argv[2]), std::atoi(argv[3]));
  std::mt19937 random(7);
  bench::XKeys keys;
  if (!keys.Ok()) {
    std::fprintf(stderr, "bench_keys: cannot open the X display\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const int gap = gapMs(random);
    const timespec pause{gap / 1000, (gap % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!keys.Tap(i % 2 == 0 ? "Up" : "Down")) {
      std::fprintf(stderr, "bench_keys: XTest refused a key\n");
      return 1;
    }
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
  }
  return 0;
}
