// The period the sound device is opened with, per SDL audio driver: DirectSound, whose ring
// replays stale pieces when the game falls behind, gets a longer one; every other driver the same
// (but for PipeWire's power of two, tested with the rate).
#include <gtest/gtest.h>

#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"

namespace {

TEST(DevicePeriod, DirectSoundGetsItsOwnLongerPeriod) {
  EXPECT_EQ(platform::PeriodFramesFor(platform::kDeviceRate, "directsound"),
            platform::kDirectSoundPeriodFrames);
  EXPECT_GT(platform::kDirectSoundPeriodFrames, platform::kDevicePeriodFrames);
}

TEST(DevicePeriod, EveryOtherDriverGetsTheDefault) {
  for (const char* driver : {"pulseaudio", "alsa", "wasapi", "disk", "dummy"})
    EXPECT_EQ(platform::PeriodFramesFor(platform::kDeviceRate, driver), platform::kDevicePeriodFrames)
        << driver;
  EXPECT_EQ(platform::PeriodFramesFor(platform::kDeviceRate, nullptr), platform::kDevicePeriodFrames)
      << "no driver";
}

}  // namespace
