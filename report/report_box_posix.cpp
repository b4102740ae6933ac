// The report box on Linux and other POSIX systems. It runs in a child process that leads a
// process group of its own, so that SIGTERM, SIGINT or SIGHUP to the game ends the box with everything
// it started (SDL's box forks once more for its window), and no box outlives the game.
#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "report/child_environment.h"
#include "report/report_box.h"
#include "report/sdl_box.h"
#include "report/zenity_command.h"

namespace report {

namespace {

constexpr int kNoBox = 2;  // a box child's status when it could not show its box

// Shared with the signal handler, which may run on any thread: lock-free atomics.
std::atomic<bool> g_ended{false};  // an end signal came while the box was due
std::atomic<pid_t> g_boxGroup{0};  // the box's process group while it is up
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void EndBox(int) {
  g_ended = true;
  EndReportBoxNow();
}

// Our handlers while the box is due, in place of the program's, which ask an event loop that
// does not run while the box is up.
class EndSignalsEndTheBox {
 public:
  EndSignalsEndTheBox() {
    struct sigaction action {};
    action.sa_handler = EndBox;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = 0;  // no SA_RESTART: the wait for the box wakes at once
    g_ended = false;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
      ::sigaction(kEndSignals[i], &action, &earlier_[i]);
  }
  ~EndSignalsEndTheBox() {
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
      ::sigaction(kEndSignals[i], &earlier_[i], nullptr);
  }
  EndSignalsEndTheBox(const EndSignalsEndTheBox&) = delete;
  EndSignalsEndTheBox& operator=(const EndSignalsEndTheBox&) = delete;

 private:
  struct sigaction earlier_[std::size(kEndSignals)]{};
};

// Runs body in a child that leads a group of its own and waits for the child's end; returns
// its wait status, or -1 when there is no child. body must end the child itself.
template <typename Body>
int RunInOwnGroup(Body body) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int signal : kEndSignals) ::signal(signal, SIG_DFL);
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // should the game itself be killed outright
    if (::getppid() != parent) ::_exit(kNoBox);
    LeaveOutTheGamesOwn();
    body();
    ::_exit(kNoBox);
  }
  if (child < 0) return -1;
  ::setpgid(child, child);  // also here, so that the group exists before the handler needs it
  g_boxGroup = child;
  if (g_ended) ::kill(-child, SIGKILL);  // the signal came before the group was known

  // Wait for the end without reaping, so that the group's number cannot be reused before
  // whatever the box left in it is ended.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
  }
  g_boxGroup = 0;
  ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
  return status;
}

bool ClosedByThePlayer(int zenityStatus) {
  // 0: OK (Return or Space); 1: Escape or the window manager's close button.
  return WIFEXITED(zenityStatus) && (WEXITSTATUS(zenityStatus) == 0 || WEXITSTATUS(zenityStatus) == 1);
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// A quit asked for, by a signal or the window manager, in the moments before the box came up.
bool EndAlreadyAskedFor() {
  SDL_PumpEvents();
  return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

}  // namespace

void EndReportBoxNow() {
  const pid_t group = g_boxGroup;
  if (group > 0) ::kill(-group, SIGKILL);
}

BoxEnd ShowReportBox(const std::string& title, const std::string& text) {
  const EndSignalsEndTheBox handlers;
  if (EndAlreadyAskedFor()) return BoxEnd::kBySignal;

  // zenity needs a display; without one SDL's box is tried, which reports that there is none.
  std::string zenity;
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) zenity = FindOnPath("zenity");
  if (!zenity.empty()) {
    std::vector<std::string> arguments = ZenityErrorArguments(zenity, title, text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = RunInOwnGroup([&] { ::execv(argv[0], argv.data()); });
    if (g_ended) return BoxEnd::kBySignal;
    if (status != -1 && ClosedByThePlayer(status)) return BoxEnd::kClosed;
    std::fprintf(stderr, "%s: the zenity box failed (wait status %d); SDL's box instead\n", title.c_str(),
                 status);
  }

  const auto showSdlBox = [&] {
    std::string why;
    if (ShowSdlBox(title, text, why)) return true;
    std::fprintf(stderr, "%s: no message box: %s\n", title.c_str(), why.c_str());
    std::fflush(stderr);
    return false;
  };
  const int status = RunInOwnGroup([&] {
    // SDL 2.26 runs zenity by itself when its own box fails, and takes zenity's failure for a
    // closed box. Ours has been tried already (or there is none, or no display): keep SDL from
    // finding it, so that a box that could not be shown is reported as such.
    ::setenv("PATH", "/nonexistent", 1);
    ::_exit(showSdlBox() ? 0 : kNoBox);
  });
  if (g_ended) return BoxEnd::kBySignal;
  if (status == -1) (void)showSdlBox();  // no child process: the box in this one, as before
  return BoxEnd::kClosed;
}

}  // namespace report
