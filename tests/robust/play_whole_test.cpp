// Every valid cue played through the real SDL layer comes out of the device whole: the disk
// driver's output, read from a named pipe, holds exactly the cue's converted samples in order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cue_file.h"
#include "platform/sdl_audio.h"
#include "tests/robust/cue_fixtures.h"
#include "tests/robust/pipe_capture.h"
#include "tests/robust/sdl_rig.h"
#include "tests/robust/test_support.h"

namespace {

TEST(PlayWhole, EveryValidCueComesOutOfTheDeviceWhole) {
  for (const auto& cue : fixtures::ValidCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", fixtures::Wav(cue.spec)));
    SDL_AudioSpec device{};
    device.freq = platform::kDeviceRate;
    device.format = AUDIO_S16SYS;
    device.channels = platform::kDeviceChannels;
    std::vector<std::int16_t> expected;
    std::string why;
    ASSERT_TRUE(platform::LoadCueFrames(dir / "cue.wav", device, expected, why)) << why;

    const auto played = fixtures::PlayedThroughDisk(dir.path(), "cue.wav");
    const auto wanted = fixtures::Trimmed(expected);
    ASSERT_EQ(played.size(), wanted.size());
    EXPECT_TRUE(played == wanted);
  }
}

}  // namespace
