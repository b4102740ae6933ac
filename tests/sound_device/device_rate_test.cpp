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

#include "sound_device/cue_decode.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"
#include "tests/sound_device/as_played.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/pipe_capture.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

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
