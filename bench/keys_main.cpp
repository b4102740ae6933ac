// bench_keys COUNT MIN_MS MAX_MS [KEYS]: taps Up and Down in turn through the X server (XTest),
// at random gaps between MIN_MS and MAX_MS, and prints the CLOCK_MONOTONIC time of each tap in
// nanoseconds, one a line, for bench/onset.py to match against the sound server's recording.
// KEYS, a string of U and D taken in turn ("UUUD..."), gives another order.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/x_keys.h"

int main(int argc, char** argv) {
  const std::string order = argc == 5 ? argv[4] : "UD";
  if ((argc != 4 && argc != 5) || order.empty() || order.find_first_not_of("UD") != std::string::npos) {
    std::fprintf(stderr, "usage: bench_keys COUNT MIN_MS MAX_MS [KEYS of U and D]\n");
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
    if (!keys.Tap(order[static_cast<std::size_t>(i) % order.size()] == 'U' ? "Up" : "Down")) {
      std::fprintf(stderr, "bench_keys: XTest refused a key\n");
      return 1;
    }
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
  }
  return 0;
}
