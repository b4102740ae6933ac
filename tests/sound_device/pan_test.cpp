// Volume and pan on the real device, read back from the disk driver's output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sdl_platform/sdl_platform.h"
#include "tests/fake/ignored_events.h"
#include "tests/support/marked_cues.h"
#include "tests/support/sdl_rig.h"

namespace {

// A buffer made with this description accepts SetVolume and SetPan; one made with kBufferStatic in
// its place refuses both, as the refusal test checks.
constexpr platform::BufferDesc kCueDesc{194, 44100};
constexpr int kFirstSampleOfOne = 3200;  // "1.wav" in the marked pack: 3200, 3201, ...

// SetUp opens platform, root and device in that order, each made from the one before. PlayOne
// closes the device to get at its output, so a test that plays more than once has to open a new
// one from root.
class SdlBuffer : public fixtures::SdlFixture {
 protected:
  void SetUp() override {
    fixtures::WriteMarkedCues(Dir());
    SdlFixture::SetUp();
    std::string why;
    real = platform::SdlPlatform::Create(why);
    ASSERT_TRUE(real) << why;
    root = real->CreateSoundRoot(why);
    ASSERT_TRUE(root) << why;
    device = root->CreateSoundDevice("", why);
    ASSERT_TRUE(device) << why;
  }
  void TearDown() override {
    // Released in the reverse of the order they were made, and before the base fixture tears down.
    // A pointer may already be null here, which reset accepts.
    device.reset();
    root.reset();
    real.reset();
    SdlFixture::TearDown();
  }

  // Plays "1.wav" with the given settings to its end and returns the device's output.
  std::vector<std::int16_t> PlayOne(std::int32_t volume, std::int32_t pan) {
    std::string why;
    auto buffer = device->CreateBufferFromFile("1.wav", kCueDesc, why);
    EXPECT_TRUE(buffer) << why;
    // ASSERT macros can't be used in a function that returns a value, so the null check leaves by
    // hand. The empty result then fails the caller at sample 0.
    if (!buffer) return {};
    EXPECT_TRUE(buffer->SetVolume(volume, why)) << why;
    EXPECT_TRUE(buffer->SetPan(pan, why)) << why;
    EXPECT_TRUE(buffer->Play(why)) << why;
    fake::IgnoredEvents events;
    std::int32_t status = platform::kStatusPlaying;
    // The limit turns a cue that never ends into a failed status check instead of a hang.
    for (int polls = 0; polls < 200 && status == platform::kStatusPlaying; ++polls) {
      EXPECT_TRUE(buffer->GetStatus(status, why));
      if (status == platform::kStatusPlaying) {
        EXPECT_TRUE(real->ProcessEvents(events, why));
      }
    }
    EXPECT_EQ(status, platform::kStatusStopped);
    buffer.reset();
    device.reset();  // closing the device flushes the output file
    std::ifstream in(OutputFile(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Halving rounds down, so an odd last byte is dropped and the copy stays within both buffers.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::unique_ptr<platform::SdlPlatform> real;
  std::unique_ptr<platform::SoundRoot> root;
  std::unique_ptr<platform::SoundDevice> device;
};

// For example, -600 gives 10^-0.3, about 0.501, so the sample 3200 is expected near 1603.8.
double Gain(double hundredthsOfDb) { return std::pow(10.0, hundredthsOfDb / 2000.0); }

TEST_F(SdlBuffer, VolumeAndPanAttenuateInHundredthsOfADecibel) {
  // Volume and pan add up on the side that pan attenuates: -300 with pan 600 leaves -900 on the
  // left and -300 on the right. At -10000 the gain is 0.00001, which takes even 4199 below one
  // step, hence the plain 0.
  const struct {
    std::int32_t volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 1, 1},
      {0, -600, 1, Gain(-600)},  // negative pan attenuates the right channel
      {0, 600, Gain(-600), 1},   // positive pan the left
      {-600, 0, Gain(-600), Gain(-600)},
      {-300, 600, Gain(-900), Gain(-300)},
      {0, -10000, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan));
    if (!device) {
      std::string why;
      device = root->CreateSoundDevice("", why);
      ASSERT_TRUE(device) << why;
    }
    const auto out = PlayOne(c.volume, c.pan);
    // Skips the silence before the cue. Both sides must be zero, since the last case mutes only
    // the right.
    std::size_t frame = 0;
    while (frame * 2 + 1 < out.size() && out[frame * 2] == 0 && out[frame * 2 + 1] == 0) ++frame;
    for (int i = 0; i < 1000; ++i, ++frame) {
      ASSERT_LT(frame * 2 + 1, out.size()) << "the cue was cut short at sample " << i;
      const double source = kFirstSampleOfOne + i;
      // The tolerance leaves room for rounding to whole samples.
      ASSERT_NEAR(out[frame * 2], source * c.left, 1.0) << "left, sample " << i;
      ASSERT_NEAR(out[frame * 2 + 1], source * c.right, 1.0) << "right, sample " << i;
    }
  }
}

TEST_F(SdlBuffer, RefusesSettingsOutOfRangeOrWithoutTheirControl) {
  std::string why;
  auto buffer = device->CreateBufferFromFile("1.wav", kCueDesc, why);
  ASSERT_TRUE(buffer) << why;
  // One step outside each limit: volume runs from -10000 to 0, pan from -10000 to 10000.
  EXPECT_FALSE(buffer->SetVolume(1, why));
  EXPECT_FALSE(buffer->SetVolume(-10001, why));
  EXPECT_FALSE(buffer->SetPan(10001, why));
  EXPECT_FALSE(buffer->SetPan(-10001, why));
  EXPECT_TRUE(buffer->SetPan(10000, why));

  auto plain = device->CreateBufferFromFile("1.wav", {platform::kBufferStatic, 44100}, why);
  ASSERT_TRUE(plain) << why;
  // Zero is within range, so the refusal comes from the buffer's description alone.
  EXPECT_FALSE(plain->SetVolume(0, why));
  EXPECT_FALSE(plain->SetPan(0, why));
}

// The device closes first when the program ends; a buffer still held after that is stopped and
// silent, and every call on it answers without touching the closed device.
TEST_F(SdlBuffer, ABufferThatOutlivesItsDeviceIsStoppedAndSafe) {
  std::string why;
  auto buffer = device->CreateBufferFromFile("1.wav", kCueDesc, why);
  ASSERT_TRUE(buffer) << why;
  ASSERT_TRUE(buffer->Play(why)) << why;
  device.reset();

  // Starts as playing, so the stopped status must come from GetStatus itself.
  std::int32_t status = platform::kStatusPlaying;
  EXPECT_TRUE(buffer->GetStatus(status, why));
  EXPECT_EQ(status, platform::kStatusStopped);
  EXPECT_TRUE(buffer->Stop(why)) << why;
  EXPECT_TRUE(buffer->SetVolume(-600, why)) << why;
  EXPECT_FALSE(buffer->Play(why));
  EXPECT_EQ(why, "the sound device is not running");
}

}  // namespace
