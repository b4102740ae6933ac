// Which SDL audio driver the game starts on: the player's SDL_AUDIODRIVER always; else SDL's
// pipewire driver when a PipeWire server runs; else SDL's own order. And how it finds the server,
// and tells one that is stopped from one that is gone.
#include "sound_device/audio_driver.h"
#include "sound_device/server_probe.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

// Checks the choice of audio driver at two levels. The socket and server tests pass a map in place
// of the process environment and use socket files that ListenAt makes in a temporary folder. The
// AudioDriverChoice tests change the process's own variables through EnvironmentScope and start
// SDL's audio, some of them beside a daemon that PipeWireDaemon spawns. DriverChosen and
// SdlsOwnDriver shut audio down again after reading the driver's name, so one test can start it
// several times under different settings.
extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

// The lookup keeps a reference to the map and returns pointers into its strings, so the map must
// outlive it and stay unchanged meanwhile. As with getenv, a missing name gives null while a name
// set to "" gives an empty string, so the cases below can test both.
sound_device::EnvironmentLookup LookupIn(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
}

TEST(PipeWireSocket, IsFoundWhereLibpipewireLooks) {
  // One slash plus as many x's as sun_path has bytes: with Linux's 108 that makes 109 characters,
  // too long even before the terminating null.
  const std::string tooLong = "/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x');
  struct Case {
    const char* what;
    Environment environment;
    // An empty path means that no socket path is expected.
    std::string path;
  } const cases[] = {
      {"nothing set", {}, ""},
      {"the runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/7"}}, "/run/user/7/pipewire-0"},
      {"PipeWire's own runtime folder first",
       {{"PIPEWIRE_RUNTIME_DIR", "/pw"}, {"XDG_RUNTIME_DIR", "/run/user/7"}},
       "/pw/pipewire-0"},
      {"another remote by name",
       {{"XDG_RUNTIME_DIR", "/run/user/7"}, {"PIPEWIRE_REMOTE", "pipewire-1"}},
       "/run/user/7/pipewire-1"},
      {"a remote by absolute path, no runtime folder needed",
       {{"PIPEWIRE_REMOTE", "/srv/pw.sock"}},
       "/srv/pw.sock"},
      {"empty values count as unset", {{"XDG_RUNTIME_DIR", ""}, {"PIPEWIRE_REMOTE", ""}}, ""},
      {"too long for a socket address", {{"PIPEWIRE_REMOTE", tooLong}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sound_device::PipeWireSocketPath(LookupIn(c.environment)), c.path);
  }
}

// A socket file at path, listening or (once closed) stale.
int ListenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // The bind fails if anything already exists at the path, so a caller must clear it first. The
  // listen queue is kept at 1 so that a few unaccepted connections fill it.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0)
    return -1;
  // The caller owns the descriptor. Closing it ends the listening but leaves the file in the
  // folder, which is how the tests get a dead server's socket.
  return fd;
}

TEST(PipeWireRunning, OnlyASocketSomeoneListensOnCounts) {
  fixtures::TempDir dir;
  const Environment environment = {{"XDG_RUNTIME_DIR", dir.Path()}};
  const auto lookup = LookupIn(environment);
  EXPECT_FALSE(sound_device::PipeWireRunning(lookup)) << "no socket";

  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // next check.
  std::ofstream(dir / "pipewire-0") << "not a socket";
  EXPECT_FALSE(sound_device::PipeWireRunning(lookup)) << "a plain file";
  // The plain file has to go first, or the bind inside ListenAt would fail on the name being
  // taken.
  ASSERT_EQ(::unlink((dir / "pipewire-0").c_str()), 0);

  const int listening = ListenAt(dir / "pipewire-0");
  ASSERT_GE(listening, 0);
  EXPECT_TRUE(sound_device::PipeWireRunning(lookup)) << "a listening socket";
  ::close(listening);
  EXPECT_FALSE(sound_device::PipeWireRunning(lookup)) << "the socket a dead server left behind";
}

TEST(PulseSocketPaths, AreTheLocalServersLibpulseWouldTry) {
  using Paths = std::vector<std::string>;
  struct Case {
    const char* what;
    Environment environment;
    // Order counts in the comparison. In the list case four entries are named: tcp:host:4713 and
    // host2 drop out, {abc}unix:/a/native gives /a/native, and /b/native stays despite the double
    // space before it. With remote servers alone the result is empty, with no fall back to the
    // runtime folder that is also set.
    Paths paths;
  } const cases[] = {
      {"nothing set", {}, {}},
      {"the runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/7"}}, {"/run/user/7/pulse/native"}},
      {"a named server wins",
       {{"XDG_RUNTIME_DIR", "/run/user/7"}, {"PULSE_SERVER", "unix:/tmp/p/native"}},
       {"/tmp/p/native"}},
      {"a bare path", {{"PULSE_SERVER", "/tmp/p/native"}}, {"/tmp/p/native"}},
      {"a list, remote ones left out, a machine prefix dropped",
       {{"PULSE_SERVER", "tcp:host:4713 {abc}unix:/a/native  /b/native host2"}},
       {"/a/native", "/b/native"}},
      {"only remote servers", {{"PULSE_SERVER", "tcp:host"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}, {}},
      {"an empty setting counts as unset",
       {{"PULSE_SERVER", ""}, {"XDG_RUNTIME_DIR", "/r"}},
       {"/r/pulse/native"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sound_device::PulseSocketPaths(LookupIn(c.environment)), c.paths);
  }
}

// A server that never accepts (stopped) still listens, even once its backlog is full, and the
// look never waits for it; one that closed its socket is gone, as is one whose socket went.
TEST(AskSocket, TellsAStoppedServerFromAGoneOne) {
  using sound_device::ServerAnswer;
  fixtures::TempDir dir;
  const std::string path = dir / "native";
  EXPECT_EQ(sound_device::AskSocket(path), ServerAnswer::kGone) << "no socket";

  const int listening = ListenAt(path);
  ASSERT_GE(listening, 0);
  // The clock spans all eight asks together, so 100 ms is the limit for their sum, not for one
  // ask.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {  // more than the backlog takes: nobody accepts
    SCOPED_TRACE(i);
    EXPECT_EQ(sound_device::AskSocket(path), ServerAnswer::kListens);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ::close(listening);
  EXPECT_EQ(sound_device::AskSocket(path), ServerAnswer::kGone) << "the socket a dead server left behind";
  // With no path there is nothing to ask, which must not be reported as a server that has gone.
  EXPECT_EQ(sound_device::AskSocket(""), ServerAnswer::kUnknown);
}

TEST(AskServer, AsksTheDriversOwnServer) {
  using sound_device::ServerAnswer;
  fixtures::TempDir dir;
  const Environment environment = {{"XDG_RUNTIME_DIR", dir.Path()}};
  const auto lookup = LookupIn(environment);
  // Binding a socket does not create folders, so pulse/ must exist before ListenAt can place
  // native in it.
  ASSERT_EQ(::mkdir((dir / "pulse").c_str(), 0700), 0);
  const int pulse = ListenAt(dir / "pulse/native");
  ASSERT_GE(pulse, 0);
  EXPECT_EQ(sound_device::AskServer("pulseaudio", lookup), ServerAnswer::kListens);
  // While PulseAudio's socket alone is listening, the two driver names must get different answers,
  // which shows that each is matched to its own socket.
  EXPECT_EQ(sound_device::AskServer("pipewire", lookup), ServerAnswer::kGone) << "no pipewire-0";
  // A driver with no known server behind it, or no driver name, gives kUnknown rather than kGone.
  EXPECT_EQ(sound_device::AskServer("disk", lookup), ServerAnswer::kUnknown);
  EXPECT_EQ(sound_device::AskServer(nullptr, lookup), ServerAnswer::kUnknown);
  const int pipewire = ListenAt(dir / "pipewire-0");
  ASSERT_GE(pipewire, 0);
  EXPECT_EQ(sound_device::AskServer("pipewire", lookup), ServerAnswer::kListens);
  ::close(pulse);
  ::close(pipewire);
  EXPECT_EQ(sound_device::AskServer("pulseaudio", lookup), ServerAnswer::kGone);
  EXPECT_EQ(sound_device::AskServer("pipewire", lookup), ServerAnswer::kGone);
}

// Sets environment variables for one test and puts back what was there.
class EnvironmentScope {
 public:
  // A null value means the variable is to be unset for the scope, which differs from setting it to
  // "".
  EnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = ::getenv(name);
      // The old value is copied before the change below, because the pointer from getenv may not
      // survive setenv or unsetenv.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value != nullptr)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ~EnvironmentScope() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // A copy would put the old values back a second time, perhaps over a later change.
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  // An empty optional records a variable that was unset, so the destructor removes it instead of
  // leaving it set to "".
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A PipeWire daemon of the test's own, in a private runtime folder; SDL's pipewire driver starts
// on it (it needs no sink for that). Ended with SIGTERM, then waited for.
class PipeWireDaemon {
 public:
  explicit PipeWireDaemon(const std::string& dir) {
    // These strings stay in named locals because the env array holds bare pointers into them until
    // the spawn is done.
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir, home = "HOME=" + dir,
                      config = "XDG_CONFIG_HOME=" + dir + "/config";
    // This is the child's whole environment: it inherits none of the test's variables, so the
    // daemon's runtime, home and configuration folders all lie under dir.
    char* const env[] = {const_cast<char*>(runtime.c_str()), const_cast<char*>(home.c_str()),
                         const_cast<char*>(config.c_str()), nullptr};
    char* const argv[] = {const_cast<char*>("pipewire"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The spawn functions return an error number rather than setting a result in the pid. Zero
    // then marks that there is no daemon, for WaitListening and the destructor.
    if (posix_spawnp(&pid_, "pipewire", &actions, nullptr, argv, env) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PipeWireDaemon() {
    // Without this check a failed spawn would reach kill with pid 0, which signals the caller's
    // whole process group, the test itself included.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // A second owner of the same pid would signal and wait for it again.
  PipeWireDaemon(const PipeWireDaemon&) = delete;
  PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

  // Waits, bounded, until the daemon listens on its socket.
  bool WaitListening(const sound_device::EnvironmentLookup& lookup) const {
    // Looks every 5 ms for up to 20 seconds. A failed spawn skips the loop and gives false at
    // once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (sound_device::PipeWireRunning(lookup)) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;  // it died
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  pid_t pid_ = 0;
};

// The driver the game's start-up lands on, or "" when none starts; SDL is left as it was.
std::string DriverChosen() {
  std::string why;
  // A failed start returns before the SDL_QuitSubSystem below, which balances a successful start.
  if (!sound_device::StartAudioDriver(why)) return "";
  // The name is copied while the driver is still running, as SDL has no current driver once the
  // subsystem is shut down.
  std::string driver = SDL_GetCurrentAudioDriver();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return driver;
}

// What SDL picks by itself, with no help.
std::string SdlsOwnDriver() {
  // Starts SDL directly, bypassing StartAudioDriver, to give the baseline that the tests compare
  // with. The fixture unsets SDL_AUDIODRIVER, so that variable does not steer it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return "";
  std::string driver = SDL_GetCurrentAudioDriver();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return driver;
}

class AudioDriverChoice : public ::testing::Test {
 protected:
  // Declared before environment_, whose initialiser needs the folder's path. Members are destroyed
  // in reverse, so the variables are put back before the folder goes.
  fixtures::TempDir dir_;
  // No sound server can be reached but the test's own PipeWire.
  EnvironmentScope environment_{{"XDG_RUNTIME_DIR", dir_.Path().c_str()},
                                {"PULSE_SERVER", "unix:/nonexistent/pulse/native"},
                                {"PIPEWIRE_REMOTE", nullptr},
                                {"PIPEWIRE_RUNTIME_DIR", nullptr},
                                {"SDL_AUDIODRIVER", nullptr},
                                {"SDL_DISKAUDIOFILE", "/dev/null"}};
  // Gives the socket lookups the same runtime folder as the process environment. It is a member
  // because the function from LookupIn refers to it rather than copying it.
  const Environment lookupEnvironment_{{"XDG_RUNTIME_DIR", dir_.Path()}};
};

TEST_F(AudioDriverChoice, WithoutPipeWireSdlsOwnOrderStands) {
  ASSERT_FALSE(sound_device::PipeWireRunning(LookupIn(lookupEnvironment_)));
  EXPECT_EQ(DriverChosen(), SdlsOwnDriver());
  EXPECT_NE(DriverChosen(), "pipewire");
}

TEST_F(AudioDriverChoice, ARunningPipeWireGetsSdlsPipewireDriver) {
  ASSERT_NE(SdlsOwnDriver(), "pipewire") << "SDL would have chosen it anyway: nothing to show";
  PipeWireDaemon daemon(dir_.Path());
  ASSERT_TRUE(daemon.WaitListening(LookupIn(lookupEnvironment_))) << "pipewire did not start";
  EXPECT_EQ(DriverChosen(), "pipewire");
  // SDL_GetHint also falls back to the environment variable, which the fixture unset, so null
  // shows that neither a hint nor a variable was left.
  EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), nullptr) << "the choice must not stay behind as a setting";
}

TEST_F(AudioDriverChoice, ThePlayersSettingWinsOverARunningPipeWire) {
  PipeWireDaemon daemon(dir_.Path());
  ASSERT_TRUE(daemon.WaitListening(LookupIn(lookupEnvironment_))) << "pipewire did not start";
  {
    // The block ends this setting before the hint is tried: SDL refuses a hint of normal priority
    // while its variable is set, so the SDL_SetHint below would fail.
    EnvironmentScope players{{"SDL_AUDIODRIVER", "disk"}};
    EXPECT_EQ(DriverChosen(), "disk") << "from the environment";
  }
  ASSERT_EQ(SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy"), SDL_TRUE);
  EXPECT_EQ(DriverChosen(), "dummy") << "as SDL's hint";
  // Hints belong to the whole process, so "dummy" would otherwise steer the tests that run after
  // this one.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

TEST_F(AudioDriverChoice, TheSocketADeadServerLeftChangesNothing) {
  // The path is there, nobody listens: not taken for a server.
  const int fd = ListenAt(dir_ / "pipewire-0");
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(DriverChosen(), SdlsOwnDriver());
}

// The server buffer the game asks of PulseAudio: set before the driver starts, kept only when the
// driver that started is SDL's pulseaudio one, and a player's own setting untouched either way.
TEST_F(AudioDriverChoice, TheShortServerBufferIsOnlyForPulseAudioAndNeverThePlayers) {
  // In the row {null, "alsa", null} the request puts kServerBufferMs in the variable, and learning
  // that alsa started removes it. In {"33", "alsa", "33"} the value stays 33 throughout. A
  // player's "" counts as a setting too and must survive as an empty string, not become unset.
  struct Case {
    const char* players;  // null: unset
    const char* driver;   // the driver that started; null: none
    const char* after;    // null: unset
  } const cases[] = {{nullptr, "pulseaudio", sound_device::kServerBufferMs},
                     {nullptr, "pipewire", nullptr},
                     {nullptr, "alsa", nullptr},
                     {nullptr, nullptr, nullptr},
                     {"33", "pulseaudio", "33"},
                     {"33", "alsa", "33"},
                     {"", "pulseaudio", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.players ? c.players : "(unset)") + " " + (c.driver ? c.driver : "(none)"));
    EnvironmentScope players{{sound_device::kServerBufferVariable, c.players}};
    sound_device::AskForAShortServerBuffer();
    const char* asked = ::getenv(sound_device::kServerBufferVariable);
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked, c.players ? c.players : sound_device::kServerBufferMs) << "as the driver starts";
    sound_device::KeepTheServerBufferFor(c.driver);
    // Read afresh, since the call above may have changed or removed the variable and the earlier
    // pointer may no longer hold.
    const char* after = ::getenv(sound_device::kServerBufferVariable);
    if (c.after == nullptr)
      EXPECT_EQ(after, nullptr) << after;
    else
      EXPECT_STREQ(after, c.after);
    sound_device::KeepTheServerBufferFor(nullptr);  // the next case starts afresh
  }
}

TEST_F(AudioDriverChoice, AStartOnAnotherDriverLeavesNoServerBufferBehind) {
  // Starts from an unset variable whatever the test runner had, so a value found later can come
  // from the starts below alone.
  EnvironmentScope unset{{sound_device::kServerBufferVariable, nullptr}};
  {
    // Limited to the first start: if "disk" were still set, it would win over the daemon below and
    // the second start would not reach pipewire.
    EnvironmentScope players{{"SDL_AUDIODRIVER", "disk"}};
    EXPECT_EQ(DriverChosen(), "disk");
  }
  EXPECT_EQ(::getenv(sound_device::kServerBufferVariable), nullptr);
  PipeWireDaemon daemon(dir_.Path());
  ASSERT_TRUE(daemon.WaitListening(LookupIn(lookupEnvironment_))) << "pipewire did not start";
  EXPECT_EQ(DriverChosen(), "pipewire");
  EXPECT_EQ(::getenv(sound_device::kServerBufferVariable), nullptr);
}

}  // namespace
