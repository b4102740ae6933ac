// A signal ends the game by a deadline of its own, which SDL's event lock cannot hold up and
// later signals do not put off; an end asked for while the window is being made is not lost; the
// window's event filter never waits on the X server; a lost display met on another thread is
// reported by the event loop's. Each case runs the SDL platform in a child process of its own,
// on SDL's dummy video or on an X server the test starts.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "sdl_platform/sdl_platform.h"
#include "tests/support/test_support.h"

// Last: Xlib's macros (None, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kTitle = "Hollenby";
constexpr milliseconds kSignalBound{1000};  // every signal ends the game within this
constexpr milliseconds kGrace{500};         // the event loop's time to end the game first
constexpr milliseconds kStartBound{10000};  // for a child to get ready on a busy machine

// One byte from fd within the bound; 0 when none came.
char ReadByte(int fd, milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd ready{fd, POLLIN, 0};
    const int got = ::poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    char byte = 0;
    return ::read(fd, &byte, 1) == 1 ? byte : 0;
  }
}

void Tell(int fd, char byte) { (void)!::write(fd, &byte, 1); }

// A child process running body(fd), which tells the parent through fd; its standard error is
// kept for the parent.
class Child {
 public:
  template <typename Body>
  explicit Child(Body body) {
    int tell[2];
    int err[2];
    if (::pipe2(tell, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], STDERR_FILENO);
      body(tell[1]);
      ::_exit(4);
    }
    ::close(tell[1]);
    ::close(err[1]);
    tell_ = tell[0];
    err_ = err[0];
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {tell_, err_, pidfd_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0 && pidfd_ >= 0; }
  char Next(milliseconds bound) const { return ReadByte(tell_, bound); }
  void Signal(int signal) const { ::kill(pid_, signal); }

  // Whether the child has ended within the bound; it is reaped then, and Ended() tells when.
  bool EndsWithin(milliseconds bound) {
    if (reaped_) return true;
    pollfd ended{pidfd_, POLLIN, 0};
    int got = 0;
    while ((got = ::poll(&ended, 1, static_cast<int>(bound.count()))) < 0 && errno == EINTR) {
    }
    if (got <= 0) return false;
    endedAt_ = Clock::now();
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
    return true;
  }
  Clock::time_point EndedAt() const { return endedAt_; }
  // The exit status, or -1 when it did not exit by itself.
  int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

  // Standard error as the child left it; the child has ended.
  std::string Stderr() const {
    std::string text;
    char buffer[512];
    for (;;) {
      pollfd ready{err_, POLLIN, 0};
      if (::poll(&ready, 1, 1000) <= 0) break;
      const ssize_t got = ::read(err_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
  int err_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  Clock::time_point endedAt_;
};

long long MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

// An X server of the test's own, without a window manager.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::fcntl(fds[1], F_SETFD, 0);
      const int quiet = ::open("/dev/null", O_WRONLY);  // it tells of every display it finds taken
      if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    for (char byte = 0; (byte = ReadByte(fds[0], kStartBound)) != 0 && byte != '\n';) number += byte;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// In a child: SDL as the game runs it headless, on the X server when one is given.
void UseSdlOn(const fixtures::TempDir& dir, const std::string& display) {
  fixtures::UseHeadlessSdl(dir / "out.raw", 0);
  if (display.empty()) return;
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
}

std::unique_ptr<platform::SdlPlatform> PlatformOrExit() {
  std::string why;
  auto sdl = platform::SdlPlatform::Create(why);
  if (sdl == nullptr) {
    std::fprintf(stderr, "SdlPlatform::Create: %s\n", why.c_str());
    ::_exit(3);
  }
  return sdl;
}

std::unique_ptr<platform::Window> WindowOrExit(platform::SdlPlatform& sdl) {
  std::string why;
  auto window = sdl.CreateMainWindow({kTitle, 312, 213, "org.hollenby.Test"}, why);
  if (window == nullptr) {
    std::fprintf(stderr, "CreateMainWindow: %s\n", why.c_str());
    ::_exit(3);
  }
  return window;
}

[[noreturn]] void StayStuck() {
  for (;;) ::pause();
}

// SDL's event-watchers lock, held for good by another thread inside an event watcher: where
// SDL_PushEvent waits, as it waits while the event loop's own call of the event filter runs.
void HoldSdlsEventLock() {
  static SDL_sem* inside = SDL_CreateSemaphore(0);
  SDL_AddEventWatch(
      [](void*, SDL_Event* event) -> int {
        if (event->type == SDL_USEREVENT) {
          SDL_SemPost(inside);
          StayStuck();
        }
        return 1;
      },
      nullptr);
  std::thread([] {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }).detach();
  SDL_SemWait(inside);
}

// The platform as the game starts it on SDL's dummy video, with no event loop running, so that
// only the signals' deadline can end it; holdTheLock: and SDL's event lock held as well.
Child StuckGame(const fixtures::TempDir& dir, bool holdTheLock) {
  return Child([&dir, holdTheLock](int tell) {
    UseSdlOn(dir, "");
    auto sdl = PlatformOrExit();
    if (holdTheLock) HoldSdlsEventLock();
    Tell(tell, 'r');
    StayStuck();
  });
}

void StartStuck(Child& game) {
  ASSERT_TRUE(game.Started());
  ASSERT_EQ(game.Next(kStartBound), 'r') << game.Stderr();
}

TEST(EndSignals, TheEndIsNotHeldUpBySdlsEventLock) {
  fixtures::TempDir dir;
  Child game = StuckGame(dir, true);
  ASSERT_NO_FATAL_FAILURE(StartStuck(game));
  const auto sent = Clock::now();
  game.Signal(SIGTERM);
  ASSERT_TRUE(game.EndsWithin(kSignalBound * 2)) << "SIGTERM did not end the game";
  const long long took = MillisecondsBetween(sent, game.EndedAt());
  std::printf("SIGTERM to the end, SDL's event lock held: %lld ms\n", took);
  EXPECT_LE(took, kSignalBound.count());
  EXPECT_EQ(game.ExitStatus(), 0);
}

// The second signal comes within the first one's grace; a grace begun afresh would end the game
// only 900 ms after the first.
TEST(EndSignals, LaterSignalsDoNotPutTheEndOff) {
  constexpr milliseconds kSecondAfter{400};
  constexpr milliseconds kEndBy = kGrace + milliseconds(250);
  const struct {
    int number;
    const char* name;
  } seconds[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& second : seconds) {
    SCOPED_TRACE(second.name);
    fixtures::TempDir dir;
    Child game = StuckGame(dir, false);
    ASSERT_NO_FATAL_FAILURE(StartStuck(game));
    const auto sent = Clock::now();
    game.Signal(SIGTERM);
    ASSERT_FALSE(game.EndsWithin(kSecondAfter)) << "ended before its grace was up";
    game.Signal(second.number);
    ASSERT_TRUE(game.EndsWithin(kSignalBound * 2)) << "the signals did not end the game";
    const long long took = MillisecondsBetween(sent, game.EndedAt());
    std::printf("SIGTERM to the end, %s %lld ms after it: %lld ms\n", second.name,
                static_cast<long long>(kSecondAfter.count()), took);
    EXPECT_LE(took, kEndBy.count());
    EXPECT_EQ(game.ExitStatus(), 0);
  }
}

class OnX : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start"; }
  XServer x_;
  fixtures::TempDir dir_;
};

// Making the window on X11 sets up its event handling; the end a signal asked for before it is
// still in SDL's queue after it.
TEST_F(OnX, AnEndAskedForBeforeTheWindowIsMadeIsNotLost) {
  Child game([&](int tell) {
    UseSdlOn(dir_, x_.Display());
    auto sdl = PlatformOrExit();
    // SDL's video starts first (the window's own start only counts it again), so that the
    // window is made well within the signal's grace on a slow machine.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) ::_exit(3);
    ::kill(::getpid(), SIGTERM);
    const auto deadline = Clock::now() + kGrace / 2;
    while (SDL_HasEvent(SDL_QUIT) != SDL_TRUE && Clock::now() < deadline) SDL_Delay(1);
    if (SDL_HasEvent(SDL_QUIT) != SDL_TRUE) Tell(tell, '0');  // never asked for: no case to try
    auto window = WindowOrExit(*sdl);
    Tell(tell, SDL_HasEvent(SDL_QUIT) == SDL_TRUE ? 'y' : 'n');
    StayStuck();  // the watcher ends the process
  });
  ASSERT_TRUE(game.Started());
  const char kept = game.Next(kStartBound);
  EXPECT_EQ(kept, 'y') << (kept == 'n' ? "the end was lost as the window was made" : "no answer") << "\n"
                       << (game.EndsWithin(kSignalBound) ? game.Stderr() : "");
  ASSERT_TRUE(game.EndsWithin(kSignalBound));
  EXPECT_EQ(game.ExitStatus(), 0);
}

// SDL calls the event filter under its event-watchers lock on every event posted, from any
// thread: a filter that waited on the X server would hold every one of them up for as long.
TEST_F(OnX, TheEventFilterNeverWaitsOnTheXServer) {
  Child game([&](int tell) {
    UseSdlOn(dir_, x_.Display());
    auto sdl = PlatformOrExit();
    auto window = WindowOrExit(*sdl);
    std::string why;
    platform::WindowId id = 0;
    if (!window->Show(why) || !window->GetHandle(id, why)) {
      std::fprintf(stderr, "the window: %s\n", why.c_str());
      ::_exit(3);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(id), &info) != SDL_TRUE) ::_exit(3);
    // Another client holds the server: it answers no request of the game's until it lets go.
    Display* holder = XOpenDisplay(x_.Display().c_str());
    if (holder == nullptr) ::_exit(3);
    XGrabServer(holder);
    XSync(holder, False);
    // The focus going to nobody, as a window manager leaving may send it; the window answers it
    // with round trips.
    static SDL_SysWMmsg message;
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    XFocusChangeEvent& focus = message.msg.x11.event.xfocus;
    focus.type = FocusOut;
    focus.display = info.info.x11.display;
    focus.window = info.info.x11.window;
    focus.mode = NotifyNormal;
    focus.detail = NotifyNonlinear;
    static SDL_sem* posted = SDL_CreateSemaphore(0);
    std::thread([] {
      SDL_Event event{};
      event.type = SDL_SYSWMEVENT;
      event.syswm.msg = &message;
      SDL_PushEvent(&event);
      SDL_SemPost(posted);
    }).detach();
    Tell(tell, SDL_SemWaitTimeout(posted, static_cast<Uint32>(kSignalBound.count())) == 0 ? 'y' : 'n');
    XUngrabServer(holder);
    XSync(holder, False);
    ::_exit(0);
  });
  ASSERT_TRUE(game.Started());
  const char answer = game.Next(kStartBound);
  EXPECT_EQ(answer, 'y') << (answer == 'n' ? "posting an event waited on the held X server" : "no answer");
  ASSERT_TRUE(game.EndsWithin(kStartBound));
  EXPECT_EQ(game.ExitStatus(), 0) << game.Stderr();
}

// Whether the thread is asleep in a timed wait (nanosleep or clock_nanosleep), as read from
// /proc: the x86-64 system call numbers.
bool AsleepInATimedWait(long tid) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return static_cast<bool>(syscall >> number) && (number == 35 || number == 230);
}

// Xlib calls its lost-display handler on whichever thread meets the loss: SDL's audio thread
// meets it waking the event wait, with the sound device locked. The report is the event loop's,
// made once it meets the loss on its own connection, as it does at once when a server goes.
TEST_F(OnX, ALostDisplayMetElsewhereIsReportedByTheEventLoop) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "reads x86-64 system call numbers";
#endif
  Child game([&](int) {
    UseSdlOn(dir_, x_.Display());
    auto sdl = PlatformOrExit();
    auto window = WindowOrExit(*sdl);
    const XIOErrorHandler lost = XSetIOErrorHandler(nullptr);  // the game's, as Xlib would call it
    XSetIOErrorHandler(lost);
    Display* second = XOpenDisplay(x_.Display().c_str());  // as SDL's own second connection
    if (second == nullptr) ::_exit(3);
    static std::atomic<long> elsewhere{0};
    std::thread([second, lost] {
      elsewhere = static_cast<long>(::syscall(SYS_gettid));
      lost(second);
    }).detach();
    const auto deadline = Clock::now() + kSignalBound;
    while (!(elsewhere != 0 && AsleepInATimedWait(elsewhere)) && Clock::now() < deadline) SDL_Delay(1);
    if (elsewhere == 0 || !AsleepInATimedWait(elsewhere)) ::_exit(5);  // it did not wait for the report
    std::fprintf(stderr, "the event loop meets the loss\n");
    std::fflush(stderr);
    lost(second);
  });
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(game.EndsWithin(kStartBound)) << "the game did not end after the lost display";
  const std::string err = game.Stderr();
  EXPECT_EQ(game.ExitStatus(), 1) << err;
  const std::string report = std::string(kTitle) + ": The display was lost: the connection to X server " +
                             x_.Display() + " was closed.\n";
  const auto met = err.find("the event loop meets the loss\n");
  const auto reported = err.find(report);
  ASSERT_NE(met, std::string::npos) << "another thread than the event loop's reported it:\n" << err;
  ASSERT_NE(reported, std::string::npos) << err;
  EXPECT_GT(reported, met) << err;
  EXPECT_EQ(err.find(report, reported + 1), std::string::npos) << "reported twice:\n" << err;
  EXPECT_NE(err.find(std::string(kTitle) + ": no box is shown: the display shows no window", reported),
            std::string::npos)
      << "not reported as every failure is:\n"
      << err;
}

}  // namespace
