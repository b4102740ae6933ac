// The game itself, run as a player would start it, with a malformed cue under "welcome.wav":
// the report names the cue and the reason, reaches standard error where no message box can be
// shown, and the program ends with status 1 within a second, without a crash or a leak report.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/cue_fixtures.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when killed by a signal or after the time bound
  int signal = 0;
  std::string errors;  // standard error
  double seconds = 0;
};

// Runs the game in folder with the given environment changes ("NAME=value", or "NAME" to
// remove), killing it after boundSeconds.
Outcome RunGame(const std::string& folder, const std::vector<std::string>& asked, double boundSeconds) {
  // Off any session bus: on a developer's desktop, games of tests running side by side would
  // otherwise find each other and end as second starts.
  std::vector<std::string> changes = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-session-bus"};
  changes.insert(changes.end(), asked.begin(), asked.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& change : changes) {
      const std::string name = change.substr(0, change.find('='));
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const auto& change : changes)
    if (change.find('=') != std::string::npos) env.push_back(change);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = HOLLENBY_EXE;
  char* argv[] = {program.data(), nullptr};

  int errPipe[2];
  Outcome outcome;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return outcome;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errPipe[1], 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(errPipe[1]);
  char buffer[4096];
  for (;;) {
    const double left =
        boundSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{errPipe[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.errors.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(errPipe[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
  return outcome;
}

// A PATH of the test's own, holding no zenity whatever this machine has installed, and no
// speech-dispatcher to reach or to start: the verdict depends on the game alone.
std::vector<std::string> NoHelpers(const fixtures::TempDir& dir) {
  return {"PATH=" + (dir / "no-programs"), "SPEECHD_ADDRESS=unix_socket:" + (dir / "no-speech"),
          "SPEECHD_CMD=" + (dir / "no-speech-dispatcher")};
}

std::vector<std::string> Headless(const fixtures::TempDir& dir) {
  std::vector<std::string> changes = {"DISPLAY",
                                      "WAYLAND_DISPLAY",
                                      "SDL_VIDEODRIVER=dummy",
                                      "SDL_AUDIODRIVER=disk",
                                      "SDL_DISKAUDIOFILE=" + (dir / "out.raw"),
                                      "SDL_DISKAUDIODELAY"};
  for (auto& change : NoHelpers(dir)) changes.push_back(std::move(change));
  return changes;
}

void ExpectNoSanitizerReport(const std::string& errors) {
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

TEST(MalformedCueEndsTheGame, WithTheReportAndStatusOneWithinASecond) {
  for (const auto& cue : fixtures::MalformedCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    std::string why;
    ASSERT_TRUE(fixtures::PlaceCue(cue, dir.Path(), "welcome.wav", why)) << why;
    const Outcome run = RunGame(dir.Path(), Headless(dir), 10.0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_LT(run.seconds, 1.0);
    const std::string report = "Hollenby: Cannot play cue \"welcome.wav\": ";
    EXPECT_NE(run.errors.find(report + cue.reason + "\n"), std::string::npos) << run.errors;
    // The dummy video driver cannot show a box; the report still came, and it says so.
    EXPECT_NE(run.errors.find("Hollenby: no message box"), std::string::npos) << run.errors;
    ExpectNoSanitizerReport(run.errors);
  }
}

// With no display at all and SDL left to pick its own video driver, whatever fails first (the
// window, or the missing welcome cue), no message box can come up: the report still reaches
// standard error and the game ends with status 1.
TEST(ReportWithoutADisplay, ReachesStandardErrorAndEndsWithStatusOne) {
  fixtures::TempDir dir;
  std::vector<std::string> changes = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=disk",
                                      "SDL_DISKAUDIOFILE=" + (dir / "out.raw")};
  for (auto& change : NoHelpers(dir)) changes.push_back(std::move(change));
  const Outcome run = RunGame(dir.Path(), changes, 10.0);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("Hollenby: Cannot "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Hollenby: no message box"), std::string::npos) << run.errors;
  ExpectNoSanitizerReport(run.errors);
}

}  // namespace
