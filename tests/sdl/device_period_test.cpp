// The period the sound device is opened with, per SDL audio driver: DirectSound, whose ring
// replays stale pieces when the game falls behind, gets a longer one; every other driver the same.
#include <gtest/gtest.h>

#include "platform/sdl_audio.h"

namespace {

TEST(DevicePeriod, DirectSoundGetsItsOwnLongerPeriod) {
  EXPECT_EQ(platform::DevicePeriodFrames("directsound"), platform::kDirectSoundPeriodFrames);
  EXPECT_GT(platform::kDirectSoundPeriodFrames, platform::kDevicePeriodFrames);
}

TEST(DevicePeriod, EveryOtherDriverGetsTheDefault) {
  for (const char* driver : {"pulseaudio", "pipewire", "alsa", "wasapi", "disk", "dummy"})
    EXPECT_EQ(platform::DevicePeriodFrames(driver), platform::kDevicePeriodFrames) << driver;
  EXPECT_EQ(platform::DevicePeriodFrames(nullptr), platform::kDevicePeriodFrames) << "no driver";
}

}  // namespace
