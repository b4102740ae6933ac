// The mixer on its own: what one period of output holds as cues start, end and are cut off.
#include <gtest/gtest.h>

#include <vector>

#include "sound_device/mixer.h"

namespace {

// Drives a Mixer by hand, with no device: a test starts a Voice, calls Fill once per period and
// compares the buffer with what should be heard. Buffers hold interleaved left and right samples
// and their size counts samples, so 4 means two frames. Stereo doubles each mono value, which fits
// wherever the voice keeps its default gains.
std::vector<std::int16_t> Stereo(std::initializer_list<std::int16_t> mono) {
  std::vector<std::int16_t> samples;
  for (const auto sample : mono) samples.insert(samples.end(), {sample, sample});
  return samples;
}

TEST(Mixer, PlaysAVoiceToItsEndThenSilenceAndReportsItOver) {
  sound_device::Mixer mixer(22050, 0);
  const auto samples = Stereo({100, -200, 300});
  sound_device::Voice voice;
  voice.samples = samples;
  mixer.Start(voice);
  EXPECT_TRUE(voice.playing);
  // Three frames at 22,050 Hz last about 0.14 ms, which rounds down to 0; only -1 means that no
  // cue sounds.
  EXPECT_EQ(mixer.MillisecondsLeft(), 0);

  std::vector<std::int16_t> out(4);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({100, -200}));
  EXPECT_TRUE(voice.playing) << "a sample is still to come";

  // One frame is left for a period of two, so the mixer must fill the rest with zeros rather than
  // leave old samples there.
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({300, 0}));
  EXPECT_FALSE(voice.playing) << "over once the last sample is handed over";
  EXPECT_EQ(mixer.MillisecondsLeft(), -1);
}

TEST(Mixer, ADetachedOrReplacedVoiceFallsSilentAtTheNextPeriod) {
  sound_device::Mixer mixer(22050, 0);
  const auto firstSamples = Stereo({1, 2, 3, 4}), secondSamples = Stereo({9, 8});
  sound_device::Voice first, second;
  first.samples = firstSamples;
  second.samples = secondSamples;
  std::vector<std::int16_t> out(2);

  mixer.Start(first);
  mixer.Fill(out.data(), out.size());
  // No Detach comes first: Start itself must end the voice it replaces, whose frames 2, 3 and 4
  // are never heard.
  mixer.Start(second);
  EXPECT_FALSE(first.playing);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({9})) << "the new cue from its start";

  // The frame holding 8 is still unplayed here, so the silence below comes from the detaching and
  // not from the cue's end.
  mixer.Detach(second);
  EXPECT_FALSE(second.playing);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({0}));
}

TEST(Mixer, GainsScaleEachChannelAndClampNothingAtFullLevel) {
  sound_device::Mixer mixer(22050, 0);
  const auto samples = Stereo({32767, -32768, 1000});
  sound_device::Voice voice;
  voice.samples = samples;
  voice.gainLeft = 1.0f;
  voice.gainRight = 0.5f;
  mixer.Start(voice);
  std::vector<std::int16_t> out(6);
  mixer.Fill(out.data(), out.size());
  // Half of 32767 is 16383.5 and is expected as 16384, so the scaled value is rounded, not cut
  // off. The left channel keeps both extremes unchanged.
  EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 16384, -32768, -16384, 1000, 500}));
}

// A fresh device's silence: 1 ms at 4,000 Hz is 4 frames, two periods of 2 frames here.
TEST(Mixer, AFreshDevicesSilenceGoesOutFirstAndACueStartedMeanwhileWaitsAtItsStart) {
  const auto samples = Stereo({100, -200, 300});
  const std::vector<std::int16_t> silence = Stereo({0, 0});
  struct Case {
    const char* what;
    int periodsBeforeTheCue;
    std::vector<std::vector<std::int16_t>> periods;  // from the cue's start on
  };
  const Case cases[] = {
      {"started with the device", 0, {silence, silence, Stereo({100, -200}), Stereo({300, 0})}},
      {"started within the silence", 1, {silence, Stereo({100, -200}), Stereo({300, 0})}},
      {"started after it", 2, {Stereo({100, -200}), Stereo({300, 0})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sound_device::Mixer mixer(4000, 0, 1);
    std::vector<std::int16_t> out(4);
    for (int i = 0; i < c.periodsBeforeTheCue; ++i) {
      mixer.Fill(out.data(), out.size());
      EXPECT_EQ(out, silence);
    }
    sound_device::Voice voice;
    voice.samples = samples;
    mixer.Start(voice);
    for (std::size_t i = 0; i < c.periods.size(); ++i) {
      // Checked before each Fill, so the voice must count as playing through the silence too,
      // although none of its samples has gone out yet.
      EXPECT_TRUE(voice.playing) << "period " << i;
      mixer.Fill(out.data(), out.size());
      EXPECT_EQ(out, c.periods[i]) << "period " << i;
    }
    EXPECT_FALSE(voice.playing);
  }
}

TEST(Mixer, TheTimeLeftCountsTheFreshDevicesSilence) {
  sound_device::Mixer mixer(1000, 0, 10);  // 10 frames of silence, a cue of 3
  const auto samples = Stereo({1, 2, 3});
  sound_device::Voice voice;
  voice.samples = samples;
  mixer.Start(voice);
  // At 1,000 Hz a frame lasts 1 ms, so 10 frames of silence and 3 of the cue make 13.
  EXPECT_EQ(mixer.MillisecondsLeft(), 13);
  std::vector<std::int16_t> out(8);
  mixer.Fill(out.data(), out.size());
  // The 8 samples are 4 frames, all taken from the silence: 13 - 4 = 9.
  EXPECT_EQ(mixer.MillisecondsLeft(), 9);
}

TEST(Mixer, AnEmptyVoiceNeverStarts) {
  sound_device::Mixer mixer(22050, 0);
  sound_device::Voice voice;
  // With no samples to hand over, the voice must not be marked as playing, and the time left stays
  // at -1.
  mixer.Start(voice);
  EXPECT_FALSE(voice.playing);
  EXPECT_EQ(mixer.MillisecondsLeft(), -1);
}

}  // namespace
