// The end signals' handler, their watcher thread and the end of last resort.
#include "sdl_platform/end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "report/report_box.h"

namespace platform {

namespace {

// How long the event loop has to end the game after a signal before the process is ended
// outright: well inside the second a signal may take, well past the game's own way out.
constexpr int kGraceMs = 500;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalled = 's';
constexpr char kStop = 'q';

// Shared with the handler, which may run on any thread: plain ints and lock-free atomics.
int g_wake[2] = {-1, -1};  // the pipe the handler writes to and the watcher reads
std::atomic<bool> g_reporting{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction g_earlier[3];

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

int SDLCALL Watch(void*) {
  for (;;) {
    const char byte = Next(-1);
    if (byte != kSignalled) return 0;
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // the event loop ends the game as the window's close button does
    (void)SDL_PushEvent(&quit);
    for (char next = 0; (next = Next(kGraceMs)) != 0;) {
      if (next == kStop) return 0;  // the game ended in time
    }
    // The game is stuck where no event is read: end it here, and take the box along.
    report::EndReportBoxNow();
    ::_exit(g_reporting ? 1 : 0);
  }
}

}  // namespace

bool EndSignals::Start(std::string& why) {
  if (::pipe2(g_wake, O_CLOEXEC) != 0) {
    why = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }
  (void)::fcntl(g_wake[1], F_SETFL, O_NONBLOCK);
  g_reporting = false;
  watcher_ = SDL_CreateThread(Watch, "end signals", nullptr);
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
}

void EndSignals::FailureBeingReported() { g_reporting = true; }

}  // namespace platform
