// The mixer on its own: what one period of output holds as cues start, end and are cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sound_device/mixer.h"

namespace {

std::vector<std::int16_t> Stereo(const std::vector<std::int16_t>& mono) {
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
  EXPECT_EQ(mixer.MillisecondsLeft(), 0);

  std::vector<std::int16_t> out(4);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({100, -200}));
  EXPECT_TRUE(voice.playing) << "a sample is still to come";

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
  mixer.Start(second);
  EXPECT_FALSE(first.playing);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(out, Stereo({9})) << "the new cue from its start";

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
  EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 16384, -32768, -16384, 1000, 500}));
}

// The device's output, period by period, as the mixer made it before mono cues were kept mono:
// every cue held as left, right pairs (a mono cue's sample copied to both), each sample scaled
// by its side's gain and rounded, the rest of the last period silent.
std::vector<std::vector<std::int16_t>> StereoMixerPeriods(const std::vector<std::int16_t>& stereo, float left,
                                                          float right, std::size_t periodFrames) {
  std::vector<std::vector<std::int16_t>> periods;
  for (std::size_t at = 0; at < stereo.size(); at += 2 * periodFrames) {
    std::vector<std::int16_t> period(2 * periodFrames, 0);
    for (std::size_t i = 0; i < period.size() && at + i < stereo.size(); ++i) {
      const long scaled = std::lrint(static_cast<float>(stereo[at + i]) * (i % 2 == 0 ? left : right));
      period[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
    }
    periods.push_back(period);
  }
  return periods;
}

// Volume and pan in hundredths of a decibel, turned into gains as the cue buffer turns them.
float Gain(int hundredthsOfDb) { return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0)); }

TEST(Mixer, MonoAndStereoCuesReachTheDeviceAsWhenEveryCueWasHeldInStereo) {
  const std::vector<std::int16_t> mono = {32767, -32768, 1, -1, 12345, -20000, 7};
  std::vector<std::int16_t> stereo;  // a different sample on each side
  for (std::size_t i = 0; i < mono.size(); ++i)
    stereo.insert(stereo.end(), {mono[i], static_cast<std::int16_t>(-mono[mono.size() - 1 - i] / 2)});
  const struct {
    int volume;
    int pan;  // positive attenuates the left side, negative the right
  } settings[] = {{0, 0}, {-600, 0}, {0, 1000}, {-300, -2500}, {-10000, 0}};
  // 3 frames a period ends the 7-frame cue inside the third period, 7 on a period's end, 8 in
  // the first period.
  const std::size_t periods[] = {3, 7, 8};
  for (const std::size_t channels : {1u, 2u}) {
    const std::vector<std::int16_t>& cue = channels == 1 ? mono : stereo;
    const std::vector<std::int16_t> heldInStereo = channels == 1 ? Stereo(mono) : stereo;
    for (const auto& setting : settings) {
      for (const std::size_t periodFrames : periods) {
        SCOPED_TRACE(testing::Message() << channels << " channel(s), volume " << setting.volume << ", pan "
                                        << setting.pan << ", " << periodFrames << " frames a period");
        const float left = Gain(setting.volume - std::max(setting.pan, 0));
        const float right = Gain(setting.volume + std::min(setting.pan, 0));
        const auto expected = StereoMixerPeriods(heldInStereo, left, right, periodFrames);

        sound_device::Mixer mixer(22050, 0);
        sound_device::Voice voice;
        voice.samples = cue;
        voice.channels = channels;
        voice.gainLeft = left;
        voice.gainRight = right;
        mixer.Start(voice);
        for (std::size_t p = 0; p < expected.size(); ++p) {
          EXPECT_TRUE(voice.playing) << "period " << p;
          std::vector<std::int16_t> out(2 * periodFrames, 99);
          mixer.Fill(out.data(), out.size());
          EXPECT_EQ(out, expected[p]) << "period " << p;
        }
        EXPECT_FALSE(voice.playing) << "over with the period that held its last frame";
        EXPECT_EQ(mixer.MillisecondsLeft(), -1);
      }
    }
  }
}

TEST(Mixer, CountsWhatIsLeftOfAMonoVoiceInFrames) {
  sound_device::Mixer mixer(1000, 0);  // a frame a millisecond
  const std::vector<std::int16_t> samples(50, 1);
  sound_device::Voice voice;
  voice.samples = samples;
  voice.channels = 1;
  mixer.Start(voice);
  EXPECT_EQ(mixer.MillisecondsLeft(), 50);
  std::vector<std::int16_t> out(2 * 20);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(mixer.MillisecondsLeft(), 30);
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
  EXPECT_EQ(mixer.MillisecondsLeft(), 13);
  std::vector<std::int16_t> out(8);
  mixer.Fill(out.data(), out.size());
  EXPECT_EQ(mixer.MillisecondsLeft(), 9);
}

TEST(Mixer, AnEmptyVoiceNeverStarts) {
  sound_device::Mixer mixer(22050, 0);
  sound_device::Voice voice;
  mixer.Start(voice);
  EXPECT_FALSE(voice.playing);
  EXPECT_EQ(mixer.MillisecondsLeft(), -1);
}

}  // namespace
