// Every valid cue played through the real SDL layer comes out of the device whole: the disk
// driver's output, read from a named pipe, holds exactly the cue's converted samples in order;
// and every untidy file, byte-built or written by a real tool, comes out as its tidy twin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound_device/cue_decode.h"
#include "sound_device/device_format.h"
#include "tests/sound_device/as_played.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/pipe_capture.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

// Plays dir/cue.wav through the real SDL layer into the disk driver and checks that what came
// out is exactly the loader's decode of dir/reference.wav.
void ExpectPlayedAs(const fixtures::TempDir& dir, const std::string& reference) {
  sound_device::CueSamples expected;
  std::string why;
  ASSERT_TRUE(sound_device::LoadCueSamples(
      dir / reference, sound_device::DeviceFormat(sound_device::kBaseRate), expected, why))
      << why;
  const auto played = fixtures::PlayedThroughDisk(dir.Path(), "cue.wav");
  const auto wanted = fixtures::Trimmed(fixtures::AsPlayed(expected));
  ASSERT_FALSE(wanted.empty());
  ASSERT_EQ(played.size(), wanted.size());
  EXPECT_TRUE(played == wanted);
}

TEST(PlayWhole, EveryValidCueComesOutOfTheDeviceWhole) {
  for (const auto& cue : fixtures::ValidCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", fixtures::Wav(cue.spec)));
    ExpectPlayedAs(dir, "cue.wav");
  }
}

TEST(PlayWhole, EveryUntidyFileComesOutAsItsTidyTwin) {
  for (const auto& cue : fixtures::QuirkCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir / "cue.wav", cue.bytes));
    ASSERT_TRUE(fixtures::WriteFile(dir / "reference.wav", cue.reference));
    ExpectPlayedAs(dir, "reference.wav");
  }
}

TEST(PlayWhole, WhatRealToolsWriteToAPipeComesOutAsTheFilesTheyWrite) {
  for (const auto& cue : fixtures::ToolCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    std::string why;
    ASSERT_TRUE(fixtures::MakeToolCue(cue, dir.Path(), why)) << why;
    ExpectPlayedAs(dir, "reference.wav");
  }
}

}  // namespace
