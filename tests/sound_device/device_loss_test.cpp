// The sound device going away: the removal of our own output device, or a device that stops
// taking samples while a cue sounds, ends the game through the one fatal report with status 1.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/program_end.h"
#include "shell/form1.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

bool PushRemoved(std::uint32_t device, bool capture) {
  SDL_Event event{};
  event.type = SDL_AUDIODEVICEREMOVED;
  event.adevice.which = device;
  event.adevice.iscapture = capture ? 1 : 0;
  return SDL_PushEvent(&event) == 1;
}

class DeviceLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WavSpec spec;
    spec.seconds = 2.0;
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "welcome.wav", fixtures::Wav(spec)));
    spec.seconds = 0.05;
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "short.wav", fixtures::Wav(spec)));
    spec.seconds = 4.0;
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "long.wav", fixtures::Wav(spec)));
  }
  fixtures::TempDir dir_;
};

TEST_F(DeviceLossTest, OnlyOurOutputDeviceGoingAwayCounts) {
  fixtures::UseHeadlessSdl(dir_ / "out.raw", 0);
  fixtures::WorkingDirectory cwd(dir_.Path());
  fixtures::Rig rig;
  rig.Start();
  const std::uint32_t ours = fixtures::PlayingDeviceId();
  ASSERT_NE(ours, 0u);

  ASSERT_TRUE(PushRemoved(ours, true));       // a capture device with the same number
  ASSERT_TRUE(PushRemoved(ours + 1, false));  // another output device
  rig.Form().PlayCue("short.wav", 0, true);
  EXPECT_EQ(rig.Observed().devicesLost, 0);

  ASSERT_TRUE(PushRemoved(ours, false));
  try {
    rig.Form().PlayCue("short.wav", 0, true);
    ADD_FAILURE() << "the waited cue went on after the device was lost";
  } catch (const core::ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.report, "The sound device was lost.");
  }
  EXPECT_EQ(rig.Observed().devicesLost, 1);
}

TEST_F(DeviceLossTest, EndsTheGameDuringTheWelcomeWithStatusOne) {
  fixtures::UseHeadlessSdl(dir_ / "out.raw", -1);  // the welcome lasts its 2 s
  fixtures::WorkingDirectory cwd(dir_.Path());
  std::string why;
  auto sdl = platform::SdlPlatform::Create(why);
  ASSERT_TRUE(sdl) << why;
  support::ObservedPlatform recording(*sdl, false);  // records the message box, shows none
  fixtures::FixedRandom random;

  std::atomic<bool> pushed{false};
  std::thread remover([&] {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint32_t device = 0;
    while ((device = fixtures::PlayingDeviceId()) == 0 && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (device != 0) pushed = PushRemoved(device, false);
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  const auto start = std::chrono::steady_clock::now();
  const int status = shell::RunHollenby(recording, random);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  remover.join();

  ASSERT_TRUE(pushed);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(recording.messages.size(), 1u);
  EXPECT_EQ(recording.messages[0], "Hollenby: The sound device was lost.");
  EXPECT_LT(seconds, 1.5);  // ended at the loss, not after the 2 s welcome
}

// A device that stops taking samples on a driver with no server to ask (SDL's disk driver here), is
// paused here behind the game's back: the cue never ends, and no event ever comes. Whether the
// game waits for the cue or idles while it sounds, the loss is reported once the device has
// made no progress for a second, not sooner and not at the cue's end.
TEST_F(DeviceLossTest, ADeviceThatStopsTakingSamplesIsLostAfterASecond) {
  using Clock = std::chrono::steady_clock;
  for (const bool waited : {true, false}) {
    SCOPED_TRACE(waited ? "a waited cue" : "a cue nothing waits for");
    fixtures::UseHeadlessSdl(dir_ / "out.raw", -1);  // in real time
    fixtures::WorkingDirectory cwd(dir_.Path());
    std::filesystem::remove(dir_ / "welcome.wav");  // a silent start-up, at once
    fixtures::Rig rig;
    rig.Start();
    const std::uint32_t device = fixtures::PlayingDeviceId();
    ASSERT_NE(device, 0u);

    std::atomic<Clock::rep> pausedAt{0};
    const auto pause = [&] {
      SDL_PauseAudioDevice(device, 1);
      pausedAt = Clock::now().time_since_epoch().count();
    };
    std::thread pauser;
    try {
      if (waited) {
        rig.Observed().waitingForCue = false;  // set again by the long cue's first event wait
        pauser = std::thread([&] {
          const auto bound = Clock::now() + std::chrono::seconds(5);
          while (!rig.Observed().waitingForCue && Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          pause();
          SDL_TLSCleanup();
        });
        rig.Form().PlayCue("long.wav", 0, true);
      } else {
        rig.Form().PlayCue("long.wav", 0, false);
        pause();
        rig.Form().RunEventLoop();
      }
      ADD_FAILURE() << "the game went on with a device that took nothing";
    } catch (const core::ProgramEnd& end) {
      const auto seconds =
          std::chrono::duration<double>(Clock::now().time_since_epoch() - Clock::duration(pausedAt)).count();
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(end.report, "The sound device was lost.");
      // The watch counts from the device's last callback, which came up to a period before the pause.
      EXPECT_GE(seconds, 0.95);
      EXPECT_LT(seconds, 2.0);  // the 4 s cue would have gone on for longer
    }
    if (pauser.joinable()) pauser.join();
  }
}

}  // namespace
