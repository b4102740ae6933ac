// The device opens at the sound server's rate and each cue is converted to it once, at load: the
// disk driver, which takes the rate it is asked for, is asked through SDL_AUDIO_FREQUENCY (the
// player's setting, which wins over the rate a server reports), and what it played is compared
// with the cue.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sound_device/cue_file.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"
#include "tests/sound_device/as_played.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/pipe_capture.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

TEST(DeviceRate, ThePeriodKeepsItsLengthInTime) {
  struct Case {
    int rate;
    int frames;
  } const cases[] = {{22050, 384}, {44100, 768}, {48000, 836}, {96000, 1672}, {8000, 139}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(sound_device::PeriodFramesAt(c.rate), c.frames);
  }
}

// DirectSound, whose ring replays stale pieces when the game falls behind, gets its longer
// period; on PipeWire the period is the power of two at or below the usual one; every other
// driver, and none, gets the usual one.
TEST(DeviceRate, ThePeriodFollowsTheDriver) {
  struct Case {
    int rate;
    const char* driver;
    int frames;
  } const cases[] = {{48000, "pipewire", 512},     {48000, "pulseaudio", 836}, {48000, nullptr, 836},
                     {44100, "pipewire", 512},     {96000, "pipewire", 1024},  {22050, "pipewire", 256},
                     {22050, "pulseaudio", 384},   {48000, "pipewire2", 836},  {22050, "directsound", 512},
                     {48000, "directsound", 1115}, {22050, "alsa", 384},       {22050, "wasapi", 384},
                     {22050, "disk", 384},         {22050, "dummy", 384},      {22050, nullptr, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + (c.driver ? c.driver : "(none)"));
    EXPECT_EQ(sound_device::PeriodFramesFor(c.rate, c.driver), c.frames);
  }
}

// The device starts at the short period on the Linux sound servers' drivers, on the same grid,
// and moves to the one above from there; every other driver starts where it stays.
TEST(DeviceRate, TheStartingPeriodIsShortOnTheLinuxServersOnly) {
  struct Case {
    int rate;
    const char* driver;
    int frames;
  } const cases[] = {{48000, "pulseaudio", 418},   {22050, "pulseaudio", 192}, {48000, "pipewire", 256},
                     {44100, "pipewire", 256},     {96000, "pipewire", 512},   {22050, "pipewire", 128},
                     {48000, "directsound", 1115}, {22050, "wasapi", 384},     {22050, "alsa", 384},
                     {22050, "disk", 384},         {22050, "dummy", 384},      {22050, nullptr, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + (c.driver ? c.driver : "(none)"));
    EXPECT_EQ(sound_device::StartPeriodFramesFor(c.rate, c.driver), c.frames);
    EXPECT_LE(sound_device::StartPeriodFramesFor(c.rate, c.driver),
              sound_device::PeriodFramesFor(c.rate, c.driver));
  }
}

TEST(DeviceRate, ThePlayersRateWinsWhenItIsOne) {
  fixtures::TempDir dir;
  fixtures::UseHeadlessSdl(dir / "out.raw", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  struct Case {
    const char* setting;  // null: unset
    int rate;
  } const cases[] = {
      {nullptr, sound_device::kBaseRate},  // the disk driver reports no rate of its own
      {"48000", 48000},
      {"44100", 44100},
      {"8000", 8000},
      {"192000", 192000},
      {"", sound_device::kBaseRate},
      {"48k", sound_device::kBaseRate},
      {"48000 ", sound_device::kBaseRate},
      {"0", sound_device::kBaseRate},
      {"-48000", sound_device::kBaseRate},
      {"7999", sound_device::kBaseRate},
      {"192001", sound_device::kBaseRate},
      {"99999999999999999999", sound_device::kBaseRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    if (c.setting)
      ::setenv("SDL_AUDIO_FREQUENCY", c.setting, 1);
    else
      ::unsetenv("SDL_AUDIO_FREQUENCY");
    EXPECT_EQ(sound_device::DeviceRateFor(nullptr), c.rate);
  }
  ::unsetenv("SDL_AUDIO_FREQUENCY");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// What the game's own device played of cue.wav on the disk driver asked for the given rate.
std::vector<std::int16_t> PlayedAt(const fixtures::TempDir& dir, const char* rate) {
  ::setenv("SDL_AUDIO_FREQUENCY", rate, 1);
  auto played = fixtures::PlayedThroughDisk(dir.Path(), "cue.wav");
  ::unsetenv("SDL_AUDIO_FREQUENCY");
  return played;
}

TEST(DeviceRate, ACueAtTheDevicesRatePlaysItsOwnSamples) {
  fixtures::TempDir dir;
  fixtures::WavSpec spec;
  spec.channels = 2;
  spec.rate = 48000;
  ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", fixtures::Wav(spec)));
  const fixtures::Bytes bytes = fixtures::Samples(spec);
  std::vector<std::int16_t> file(bytes.size() / sizeof(std::int16_t));
  std::memcpy(file.data(), bytes.data(), bytes.size());

  const auto played = PlayedAt(dir, "48000");
  ASSERT_EQ(played.size(), fixtures::Trimmed(file).size()) << "as many samples as the file: no resampling";
  EXPECT_TRUE(played == fixtures::Trimmed(file));
}

TEST(DeviceRate, ACueAtAnotherRateIsConvertedOnceToTheDevicesRate) {
  fixtures::TempDir dir;
  fixtures::WavSpec spec;  // 22,050 Hz mono, a quarter of a second
  ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", fixtures::Wav(spec)));
  sound_device::CueSamples converted;
  std::string why;
  ASSERT_TRUE(
      sound_device::LoadCueSamples(dir / "cue.wav", sound_device::DeviceFormat(48000), converted, why))
      << why;
  const double seconds = static_cast<double>(fixtures::FramesOf(spec)) / spec.rate;
  ASSERT_NEAR(static_cast<double>(converted.Frames()), seconds * 48000, 2) << "48,000 frames a second";

  const auto played = PlayedAt(dir, "48000");
  const auto wanted = fixtures::Trimmed(fixtures::AsPlayed(converted));
  ASSERT_EQ(played.size(), wanted.size());
  EXPECT_TRUE(played == wanted) << "the cue as converted at load, untouched after";
}

// A mono cue is converted as mono and kept so, played to both channels: sample for sample what
// SDL's own conversion to the device's stereo gives, up or down in rate.
TEST(DeviceRate, AMonoCueConvertsToTheSamplesOfSdlsStereoConversion) {
  fixtures::TempDir dir;
  fixtures::WavSpec spec;  // 22,050 Hz mono
  ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", fixtures::Wav(spec)));
  const fixtures::Bytes bytes = fixtures::Samples(spec);
  for (const int rate : {48000, 44100, 96000, 8000, 22051}) {
    SCOPED_TRACE(rate);
    SDL_AudioCVT cvt;
    ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, spec.rate, AUDIO_S16SYS, 2, rate), 0)
        << SDL_GetError();
    std::vector<Uint8> work(bytes.size() * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(work.data(), bytes.data(), bytes.size());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes.size());
    ASSERT_EQ(SDL_ConvertAudio(&cvt), 0) << SDL_GetError();
    std::vector<std::int16_t> sdls(static_cast<std::size_t>(cvt.len_cvt) / 4 * 2);
    std::memcpy(sdls.data(), work.data(), sdls.size() * sizeof(std::int16_t));

    sound_device::CueSamples kept;
    std::string why;
    ASSERT_TRUE(sound_device::LoadCueSamples(dir / "cue.wav", sound_device::DeviceFormat(rate), kept, why))
        << why;
    EXPECT_EQ(kept.channels, 1u);
    const auto ours = fixtures::AsPlayed(kept);
    ASSERT_EQ(ours.size(), sdls.size());
    EXPECT_TRUE(ours == sdls);
    EXPECT_NE(std::count(ours.begin(), ours.end(), 0), static_cast<std::ptrdiff_t>(ours.size()))
        << "a sound, not silence";
  }
}

}  // namespace
