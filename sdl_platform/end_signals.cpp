// The end signals' handler, their watcher thread and the end of last resort.
#include "sdl_platform/end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "report/report_box.h"

namespace platform {

namespace {

// How long the event loop has to end the game after the first signal before the process is ended
// outright: well inside the second a signal may take, well past the game's own way out.
constexpr std::chrono::milliseconds kGrace{500};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalled = 's';
constexpr char kStop = 'q';

// Shared with the handler, which may run on any thread: plain ints and lock-free atomics.
int g_wake[2] = {-1, -1};  // the pipe the handler writes to and the watcher reads
std::atomic<bool> g_reporting{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction g_earlier[3];
// The watcher posts, the waker asks the event loop for the end; stopping, it posts with this set.
SDL_sem* g_push = nullptr;
std::atomic<bool> g_stopWaking{false};

void Signalled(int) {
  const int saved = errno;
  const char byte = kSignalled;
  (void)::write(g_wake[1], &byte, 1);  // full pipe: a wake-up is pending anyway
  errno = saved;
}

// Reads one byte, waiting at most timeoutMs (-1: for ever); 0 when none came.
char Next(int timeoutMs) {
  pollfd wake{g_wake[0], POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&wake, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    char byte = 0;
    const ssize_t got = ::read(g_wake[0], &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return kStop;  // the pipe is gone: nothing more will come
  }
}

// The end of last resort, which nothing the event loop, SDL or Xlib do can hold up: this thread
// only waits on its pipe and the clock. The first signal sets the deadline; later ones leave it.
int SDLCALL Watch(void*) {
  using Clock = std::chrono::steady_clock;
  if (Next(-1) != kSignalled) return 0;
  const auto deadline = Clock::now() + kGrace;
  SDL_SemPost(g_push);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (Next(static_cast<int>(left)) == kStop) return 0;  // the game ended in time
  }
  // The game is stuck where no event is read: end it here, and take the box along.
  report::EndReportBoxNow();
  ::_exit(g_reporting ? 1 : 0);
}

// Asks the event loop to end the game as the window's close button does. Straight into SDL's
// queue: SDL_PushEvent would first run the event filter under SDL's event-watchers lock, which
// the main thread holds while its own filter call runs. Should this still block (SDL's wake-up
// of the event wait goes to the X server), the watcher's deadline stands all the same.
int SDLCALL Wake(void*) {
  SDL_SemWait(g_push);
  if (g_stopWaking) return 0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  quit.quit.timestamp = SDL_GetTicks();
  (void)SDL_PeepEvents(&quit, 1, SDL_ADDEVENT, 0, 0);
  return 0;
}

}  // namespace

bool EndSignals::Start(std::string& why) {
  if (::pipe2(g_wake, O_CLOEXEC) != 0) {
    why = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }
  (void)::fcntl(g_wake[1], F_SETFL, O_NONBLOCK);
  g_reporting = false;
  g_stopWaking = false;
  g_push = SDL_CreateSemaphore(0);
  if (g_push == nullptr) {
    why = std::string("SDL_CreateSemaphore: ") + SDL_GetError();
    return false;
  }
  waker_ = SDL_CreateThread(Wake, "end waker", nullptr);
  watcher_ = waker_ != nullptr ? SDL_CreateThread(Watch, "end signals", nullptr) : nullptr;
  if (watcher_ == nullptr) {
    why = std::string("SDL_CreateThread: ") + SDL_GetError();
    return false;
  }
  struct sigaction action {};
  action.sa_handler = Signalled;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the rest of the program never sees an interrupted call
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_earlier[i]);
  installed_ = true;
  return true;
}

EndSignals::~EndSignals() {
  if (installed_) {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_earlier[i], nullptr);
  }
  if (watcher_ != nullptr) {
    const char byte = kStop;
    while (::write(g_wake[1], &byte, 1) == -1 && errno == EINTR) {
    }
    SDL_WaitThread(watcher_, nullptr);
  }
  for (int& end : g_wake) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  if (g_push != nullptr) SDL_DestroySemaphore(g_push);
  g_push = nullptr;
}

void EndSignals::StopWaking() {
  if (waker_ == nullptr) return;
  g_stopWaking = true;
  SDL_SemPost(g_push);
  SDL_WaitThread(waker_, nullptr);  // a waker stuck in SDL has had its signal: the watcher ends it
  waker_ = nullptr;
}

void EndSignals::FailureBeingReported() { g_reporting = true; }

}  // namespace platform
