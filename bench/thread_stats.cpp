// Thread CPU clocks and the kernel's count of voluntary context switches.
#include "bench/thread_stats.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace bench {

namespace {
// Reads CPU clocks and context-switch counts for the whole process or one thread. A ThreadId
// carries two names for a thread because the pthread clock lookup takes the handle and /proc the
// kernel's id.
double ClockMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
}  // namespace

ThreadId ThreadId::Current() { return {pthread_self(), gettid()}; }

double ThreadCpuMs(const ThreadId& thread) {
  clockid_t clock;
  if (pthread_getcpuclockid(thread.handle, &clock) != 0) return 0;
  return ClockMs(clock);
}

double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }

long VoluntarySwitches(const ThreadId& thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread.tid) + "/status");
  const std::string field = "voluntary_ctxt_switches:";
  std::string line;
  while (std::getline(status, line)) {
    // Matching from the line's start keeps out "nonvoluntary_ctxt_switches:", which contains the
    // same words.
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  }
  // Reached when the file cannot be opened, as after the thread has ended, or lacks the field.
  return -1;
}

}  // namespace bench
