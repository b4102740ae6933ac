// The device's move to its longer period, on SDL's disk driver in real time, each device writing
// the file SDL_DISKAUDIOFILE names as it opens. The test seam lets the disk driver start short,
// as the Linux sound servers' drivers do; the callbacks are made late by holding the device lock
// as a busy machine would, and the move takes the game's own path (SdlPlatform::WaitForInput
// with nothing sounding).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdl_platform/sdl_platform.h"
#include "sound_device/adaptive_period.h"
#include "sound_device/device_probe.h"
#include "tests/fake/ignored_events.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(5);

struct Sink final : fake::IgnoredEvents {
  void SoundDeviceLost() override { ++lost; }
  int lost = 0;
};

// Starts every device short and counts what the period did.
struct ShortOnEveryDriver final : sound_device::DeviceProbe {
  bool StartsShortOnEveryDriver() const override { return true; }
  void Period(sound_device::PeriodEvent what, int, int) override {
    if (what == sound_device::PeriodEvent::kMoved) ++moves;
  }
  int moves = 0;
};

bool Push(Uint32 type, std::uint32_t device = 0) {
  SDL_Event event{};
  event.type = type;
  event.adevice.which = device;
  return SDL_PushEvent(&event) == 1;
}

bool NonZero(const std::filesystem::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char byte : bytes)
    if (byte != 0) return true;
  return false;
}

class PeriodMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WavSpec spec;
    spec.seconds = 0.2;
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "tone.wav", fixtures::Wav(spec)));
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "other.wav", fixtures::Wav(spec)));
    fixtures::UseHeadlessSdl(dir_ / "first.raw", -1);  // in real time
    cwd_ = std::make_unique<fixtures::WorkingDirectory>(dir_.Path());
    std::string why;
    platform_ = platform::SdlPlatform::Create(why);
    ASSERT_TRUE(platform_) << why;
    platform_->SetDeviceProbe(&probe_);
    root_ = platform_->CreateSoundRoot(why);
    ASSERT_TRUE(root_) << why;
    device_ = root_->CreateSoundDevice("", why);
    ASSERT_TRUE(device_) << why;
    first_ = fixtures::PlayingDeviceId();
    ASSERT_NE(first_, 0u);
  }
  void TearDown() override {
    buffers_.clear();
    device_.reset();
    root_.reset();
    platform_.reset();
  }

  platform::SoundBuffer& Buffer(const std::string& name) {
    std::string why;
    buffers_.push_back(device_->CreateBufferFromFile(name, {platform::kBufferStatic, 0}, why));
    EXPECT_TRUE(buffers_.back()) << why;
    return *buffers_.back();
  }

  // The game's idle turn, as often as it takes (within the bound) for pred to hold; an event of
  // no interest wakes each wait at once.
  template <typename Pred>
  bool IdleUntil(Pred pred) {
    const auto bound = Clock::now() + kBound;
    while (!pred() && Clock::now() < bound) {
      std::string why;
      if (!Push(SDL_USEREVENT) || !platform_->WaitForInput(sink_, why)) return false;
    }
    return pred();
  }

  // Waits, within the bound, for the first device to write count more periods to its file.
  bool Callbacks(int count) {
    const auto raw = dir_ / "first.raw";
    std::error_code error;
    auto size = std::filesystem::file_size(raw, error);
    const auto bound = Clock::now() + kBound;
    while (count > 0 && Clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto now = std::filesystem::file_size(raw, error);
      if (!error && now != size) --count;
      size = now;
    }
    return count <= 0;
  }

  // A burst of callbacks held off for a few periods each, past the fresh stream's first ones.
  bool CallbacksComeLate() {
    if (!Callbacks(sound_device::LateCallbacks::kFreshCallbacks + 2)) return false;
    for (int i = 0; i < sound_device::LateCallbacks::kLateToTrip; ++i) {
      SDL_LockAudioDevice(first_);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));  // over four short periods
      SDL_UnlockAudioDevice(first_);
      if (!Callbacks(2)) return false;
    }
    return true;
  }

  static bool Playing(platform::SoundBuffer& buffer) {
    std::int32_t status = platform::kStatusStopped;
    std::string why;
    return buffer.GetStatus(status, why) && status == platform::kStatusPlaying;
  }

  // Plays the buffer and waits, idling as the game does while a cue sounds, until it has run out.
  bool PlayedToItsEnd(platform::SoundBuffer& buffer) {
    std::string why;
    if (!buffer.Play(why) || !Playing(buffer)) return false;
    return IdleUntil([&] { return !Playing(buffer); });
  }

  fixtures::TempDir dir_;
  std::unique_ptr<fixtures::WorkingDirectory> cwd_;
  std::unique_ptr<platform::SdlPlatform> platform_;
  std::unique_ptr<platform::SoundRoot> root_;
  std::unique_ptr<platform::SoundDevice> device_;
  std::vector<std::unique_ptr<platform::SoundBuffer>> buffers_;
  std::uint32_t first_ = 0;
  Sink sink_;
  ShortOnEveryDriver probe_;
};

TEST_F(PeriodMoveTest, BuffersFollowTheMoveAndOnlyTheNewDeviceCanBeLost) {
  platform::SoundBuffer& tone = Buffer("tone.wav");
  platform::SoundBuffer& other = Buffer("other.wav");
  ASSERT_TRUE(PlayedToItsEnd(tone));
  int turns = 0;
  ASSERT_TRUE(IdleUntil([&] { return ++turns > 3; }));
  EXPECT_EQ(fixtures::PlayingDeviceId(), first_) << "moved with its callbacks on time";

  ASSERT_TRUE(CallbacksComeLate());
  ::setenv("SDL_DISKAUDIOFILE", (dir_ / "moved.raw").c_str(), 1);

  ASSERT_TRUE(IdleUntil([&] { return fixtures::PlayingDeviceId() != first_; })) << "no move";
  const std::uint32_t moved = fixtures::PlayingDeviceId();
  ASSERT_NE(moved, 0u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(first_), SDL_AUDIO_STOPPED) << "the old device is still open";
  EXPECT_FALSE(NonZero(dir_ / "moved.raw")) << "nothing has played on the new device yet";

  // Buffers made before the move play to their end, and stop, on the new device.
  EXPECT_TRUE(PlayedToItsEnd(tone));
  std::string why;
  ASSERT_TRUE(other.Play(why)) << why;
  EXPECT_TRUE(Playing(other));
  ASSERT_TRUE(other.Stop(why)) << why;
  EXPECT_FALSE(Playing(other));
  EXPECT_EQ(fixtures::PlayingDeviceId(), moved) << "it moved once only";
  EXPECT_EQ(probe_.moves, 1);

  ASSERT_TRUE(Push(SDL_AUDIODEVICEREMOVED, first_));
  ASSERT_TRUE(IdleUntil(
      [] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }));
  EXPECT_EQ(sink_.lost, 0) << "the closed device's removal was taken for the game's";
  ASSERT_TRUE(Push(SDL_AUDIODEVICEREMOVED, moved));
  ASSERT_TRUE(IdleUntil([&] { return sink_.lost > 0; }));
  EXPECT_EQ(sink_.lost, 1);

  buffers_.clear();
  device_.reset();
  EXPECT_TRUE(NonZero(dir_ / "first.raw"));
  EXPECT_TRUE(NonZero(dir_ / "moved.raw")) << "the cue after the move was not heard on the new device";
}

TEST_F(PeriodMoveTest, AFailedMoveKeepsTheOldDeviceAndSaysSoOnce) {
  platform::SoundBuffer& tone = Buffer("tone.wav");
  ASSERT_TRUE(CallbacksComeLate());
  ::setenv("SDL_DISKAUDIOFILE", (dir_ / "no such folder/moved.raw").c_str(), 1);
  testing::internal::CaptureStderr();
  int turns = 0;
  const bool idled = IdleUntil([&] { return ++turns > 3; });
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(idled);

  const std::string line = "The sound device stays at its period of";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once: " << said;
  EXPECT_EQ(fixtures::PlayingDeviceId(), first_);
  EXPECT_EQ(probe_.moves, 0);
  EXPECT_TRUE(PlayedToItsEnd(tone));
  EXPECT_EQ(sink_.lost, 0);
  buffers_.clear();
  device_.reset();
  EXPECT_TRUE(NonZero(dir_ / "first.raw"));
}

}  // namespace
