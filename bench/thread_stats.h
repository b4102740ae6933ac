// What a thread has cost and how often it slept and woke: read from any thread.
#pragma once

#include <pthread.h>
#include <sys/types.h>

namespace bench {

struct ThreadId {
  pthread_t handle;
  pid_t tid;
  static ThreadId Current();
};

double ThreadCpuMs(const ThreadId& thread);      // CPU time used so far
double ProcessCpuMs();                           // every thread's CPU time so far
long VoluntarySwitches(const ThreadId& thread);  // times it went to sleep (and so woke)

}  // namespace bench
