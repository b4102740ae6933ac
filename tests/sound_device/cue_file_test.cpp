// LoadCueSamples on files: every malformed or hostile cue is refused without blocking, every
// valid cue converts to the device's format whole, with the sound it was written with, and every
// untidy file, byte-built or made by a real tool, plays exactly as the tidy file of its sound.
#include "sound_device/converted_cues.h"
#include "sound_device/cue_decode.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "sound_device/device_format.h"
#include "tests/sound_device/as_played.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// What the loader converts every cue to here: the device's format at its fallback rate.
const SDL_AudioSpec kDeviceFormat = sound_device::DeviceFormat(sound_device::kBaseRate);

// While it lives, this thread reads files as an ordinary user would: without the capabilities
// that let root (CI runs as root) read and search past a file's permissions. Capabilities are
// per thread, and the permitted set keeps them, so they are raised again at the end.
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFileOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;
  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

struct ChannelFigures {
  double rms = 0;
  double crossingsPerSecond = 0;
};

ChannelFigures Measure(const std::vector<std::int16_t>& frames, int channel) {
  const std::size_t count = frames.size() / 2;
  double sum = 0;
  int crossings = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = frames[2 * i + static_cast<std::size_t>(channel)] / 32768.0;
    sum += v * v;
    if (i > 0 && (frames[2 * (i - 1) + static_cast<std::size_t>(channel)] < 0) != (v < 0)) ++crossings;
  }
  return {std::sqrt(sum / static_cast<double>(count)),
          crossings * static_cast<double>(sound_device::kBaseRate) / static_cast<double>(count)};
}

class CueFileTest : public ::testing::Test {
 protected:
  fixtures::TempDir dir_;
};

TEST_F(CueFileTest, RefusesEveryMalformedCueAtOnceForItsOwnReason) {
  for (const auto& cue : fixtures::MalformedCues()) {
    SCOPED_TRACE(cue.name);
    const std::string name = "case" + std::to_string(&cue - fixtures::MalformedCues().data()) + ".wav";
    std::string why;
    ASSERT_TRUE(fixtures::PlaceCue(cue, dir_.Path(), name, why)) << why;
    sound_device::CueSamples frames{std::vector<std::int16_t>(3, 7), 1};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sound_device::LoadCueSamples(dir_ / name, kDeviceFormat, frames, why));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(why, cue.reason);
    EXPECT_TRUE(frames.samples.empty());
    EXPECT_EQ(frames.channels, 0u);
  }
}

TEST_F(CueFileTest, ConvertsEveryValidCueWholeWithItsSound) {
  for (const auto& cue : fixtures::ValidCues()) {
    SCOPED_TRACE(cue.name);
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "cue.wav", fixtures::Wav(cue.spec)));
    sound_device::CueSamples loaded;
    std::string why;
    ASSERT_TRUE(sound_device::LoadCueSamples(dir_ / "cue.wav", kDeviceFormat, loaded, why)) << why;
    EXPECT_EQ(loaded.channels, cue.spec.channels == 1 ? 1u : 2u) << "a mono cue is kept mono";
    const double expected =
        static_cast<double>(fixtures::FramesOf(cue.spec)) * sound_device::kBaseRate / cue.spec.rate;
    EXPECT_NEAR(static_cast<double>(loaded.Frames()), expected, 1.0) << "frames";
    if (fixtures::FramesOf(cue.spec) < 1000) continue;  // too short to measure a tone
    const auto frames = fixtures::AsPlayed(loaded);
    const auto left = Measure(frames, 0);
    const auto right = Measure(frames, 1);
    const double rightLevel = cue.spec.channels >= 2 ? fixtures::kRightLevel : fixtures::kLeftLevel;
    const double rightHz = cue.spec.channels >= 2 ? fixtures::kRightHz : fixtures::kLeftHz;
    if (cue.spec.channels <= 2) {
      EXPECT_NEAR(left.rms, fixtures::kLeftLevel / std::sqrt(2.0), 0.02);
      EXPECT_NEAR(right.rms, rightLevel / std::sqrt(2.0), 0.02);
    } else {  // mixed down from more channels, the front ones stay on their sides, quieter
      EXPECT_GT(left.rms, 0.1 * fixtures::kLeftLevel);
      EXPECT_GT(right.rms, 0.1 * rightLevel);
    }
    EXPECT_NEAR(left.crossingsPerSecond, 2 * fixtures::kLeftHz, 2 * fixtures::kLeftHz * 0.02);
    EXPECT_NEAR(right.crossingsPerSecond, 2 * rightHz, 2 * rightHz * 0.02);
  }
}

// Both files read by the loader; the untidy one must be untidy, and play as the tidy one exactly.
void ExpectPlaysAlike(const std::string& untidy, const std::string& tidy) {
  sound_device::CueSamples played;
  sound_device::CueSamples expected;
  std::string why;
  ASSERT_TRUE(sound_device::LoadCueSamples(tidy, kDeviceFormat, expected, why)) << why;
  ASSERT_TRUE(sound_device::LoadCueSamples(untidy, kDeviceFormat, played, why)) << why;
  ASSERT_FALSE(expected.samples.empty());
  EXPECT_EQ(played.channels, expected.channels);
  EXPECT_EQ(played.samples.size(), expected.samples.size());
  EXPECT_TRUE(played == expected);
}

TEST_F(CueFileTest, PlaysEveryUntidyFileAsItsTidyTwin) {
  for (const auto& cue : fixtures::QuirkCues()) {
    SCOPED_TRACE(cue.name);
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "cue.wav", cue.bytes));
    ASSERT_TRUE(fixtures::WriteFile(dir_ / "reference.wav", cue.reference));
    ExpectPlaysAlike(dir_ / "cue.wav", dir_ / "reference.wav");
  }
}

TEST_F(CueFileTest, PlaysWhatRealToolsWriteToAPipeAsTheFilesTheyWrite) {
  for (const auto& cue : fixtures::ToolCues()) {
    SCOPED_TRACE(cue.name);
    fixtures::TempDir dir;
    std::string why;
    ASSERT_TRUE(fixtures::MakeToolCue(cue, dir.Path(), why)) << why;
    ASSERT_NE(fixtures::ReadBytes(dir / "cue.wav"), fixtures::ReadBytes(dir / "reference.wav"))
        << "not untidy";
    ExpectPlaysAlike(dir / "cue.wav", dir / "reference.wav");
  }
}

// The command a refusal offers, run on a file sox made that way, mends it.
TEST_F(CueFileTest, EveryFixARefusalOffersMendsTheFile) {
  const std::string tone = " bad.wav synth 0.5 sine 440";
  const std::string made[] = {
      "sox -D -n -r 22050 -c 1 -e ms-adpcm" + tone,
      "sox -D -n -r 22050 -c 1 -e mu-law" + tone,
      "sox -D -n -r 22050 -c 1 -e floating-point -b 64" + tone,
      "sox -D -n -r 22050 -c 9 -b 16" + tone,
      "sox -D -n -r 384000 -c 1 -b 16" + tone,
      "sox -D -n -r 22050 -c 1 -b 16 -B" + tone,
      "sox -D -n -r 8000 -c 1 -b 8 bad.wav synth 130 sine 440",
      "sox -D -n -r 192000 -c 2 -b 32 bad.wav synth 60 sine 440",  // 88 MB
  };
  for (const auto& make : made) {
    SCOPED_TRACE(make);
    fixtures::TempDir dir;
    std::string why;
    ASSERT_TRUE(fixtures::RunIn(dir.Path(), make, why)) << why;
    sound_device::CueSamples frames;
    ASSERT_FALSE(sound_device::LoadCueSamples(dir / "bad.wav", kDeviceFormat, frames, why));
    const std::size_t open = why.find('`');
    const std::size_t close = why.find('`', open + 1);
    ASSERT_NE(close, std::string::npos) << "no command in: " << why;
    std::string fix = why.substr(open + 1, close - open - 1);
    fix.replace(fix.find("in.wav"), 6, "bad.wav");
    fix.replace(fix.find("out.wav"), 7, "fixed.wav");
    ASSERT_TRUE(fixtures::RunIn(dir.Path(), fix, why)) << why;
    EXPECT_TRUE(sound_device::LoadCueSamples(dir / "fixed.wav", kDeviceFormat, frames, why))
        << fix << ": " << why;
  }
}

TEST_F(CueFileTest, FollowsASymbolicLinkToACue) {
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "real.wav", fixtures::Wav(fixtures::WavSpec{})));
  ASSERT_EQ(::symlink("real.wav", (dir_ / "link.wav").c_str()), 0);
  sound_device::CueSamples frames;
  std::string why;
  EXPECT_TRUE(sound_device::LoadCueSamples(dir_ / "link.wav", kDeviceFormat, frames, why)) << why;
  EXPECT_EQ(frames.Frames(), fixtures::FramesOf(fixtures::WavSpec{}));
}

TEST_F(CueFileTest, RefusesAFileItMayNotRead) {
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "locked.wav", fixtures::Wav(fixtures::WavSpec{})));
  ASSERT_EQ(::chmod((dir_ / "locked.wav").c_str(), 0), 0);
  const WithoutFileOverride asAUser;
  ASSERT_TRUE(asAUser.active()) << "could not give up the capability to read past permissions: "
                                << std::strerror(errno);
  sound_device::CueSamples frames;
  std::string why;
  EXPECT_FALSE(sound_device::LoadCueSamples(dir_ / "locked.wav", kDeviceFormat, frames, why));
  EXPECT_NE(why.find("permission denied"), std::string::npos) << why;
}

// A figure of /proc/self/status in bytes ("VmRSS:", "VmHWM:"), or -1.
long long StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size(), field) == 0) return std::stoll(line.substr(field.size())) * 1024;
  return -1;
}

// SDL asks for room for the worst case, about twice what converting a mono cue up in rate
// writes: the source as floats, then the result as floats beside it. Only what is written may
// become resident, and the float result must be given back before the 16-bit one is copied out.
// The file's bytes and SDL's decoded copy of them are freed, but glibc may keep their pages.
TEST_F(CueFileTest, ConvertingALongCueMakesResidentNoMoreThanTheConversionWrites) {
  const fixtures::WavSpec spec{.seconds = 20.0};  // 22,050 Hz mono, as the welcome
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "cue.wav", fixtures::Wav(spec)));
  const SDL_AudioSpec device = sound_device::DeviceFormat(48000);
  const long long sourceBytes = static_cast<long long>(fixtures::FramesOf(spec)) * 2;
  SDL_AudioCVT cvt;
  ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_S16SYS, 1, device.freq), 0)
      << SDL_GetError();
  const long long room = sourceBytes * cvt.len_mult;
  const long long resultBytes = sourceBytes * device.freq / 22050;
  const long long written = 2 * sourceBytes + 2 * resultBytes;  // both as floats
  const long long allowed = written + 2 * sourceBytes + written / 10;
  ASSERT_LT(allowed, room) << "the whole room made resident would pass";
  ASSERT_LT(allowed, written + resultBytes + 2 * sourceBytes) << "the float result kept would pass";

  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long long before = StatusBytes("VmRSS:");
  ASSERT_GT(before, 0);
  ASSERT_LE(StatusBytes("VmHWM:"), before + (1 << 20)) << "this kernel cannot reset the peak";
  sound_device::CueSamples samples;
  std::string why;
  ASSERT_TRUE(sound_device::LoadCueSamples(dir_ / "cue.wav", device, samples, why)) << why;
  const long long grown = StatusBytes("VmHWM:") - before;
  EXPECT_LT(grown, allowed) << "room " << room << ", written " << written << " bytes";
  EXPECT_EQ(samples.channels, 1u);
}

// The environment cannot loosen SDL's WAV checks: the loader sets them at override priority.
TEST_F(CueFileTest, KeepsSdlsWaveChecksStrictWhateverTheEnvironmentSays) {
  ::setenv("SDL_WAVE_RIFF_CHUNK_SIZE", "maximum", 1);
  ::setenv("SDL_WAVE_TRUNCATION", "dropblock", 1);
  ::setenv("SDL_WAVE_FACT_CHUNK", "truncate", 1);
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "cue.wav", fixtures::Wav(fixtures::WavSpec{})));
  sound_device::CueSamples frames;
  std::string why;
  ASSERT_TRUE(sound_device::LoadCueSamples(dir_ / "cue.wav", kDeviceFormat, frames, why)) << why;
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE), "force");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_WAVE_TRUNCATION), "verystrict");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_WAVE_FACT_CHUNK), "ignore");
}

// The device's cache of converted cues: a cue played again is the frames converted the first
// time, while the file stays the one converted; anything else is found as the first play finds it.
class ConvertedCuesTest : public CueFileTest {
 protected:
  std::shared_ptr<const sound_device::CueSamples> Load(std::string& why) { return cache_.Load(path_, why); }
  // What a first play of the file as it is now makes of it.
  sound_device::CueSamples Fresh() {
    sound_device::CueSamples frames;
    std::string why;
    EXPECT_TRUE(sound_device::LoadCueSamples(path_, sound_device::DeviceFormat(48000), frames, why)) << why;
    return frames;
  }

  sound_device::ConvertedCues cache_{sound_device::DeviceFormat(48000)};
  const std::string path_ = dir_ / "cue.wav";
};

TEST_F(ConvertedCuesTest, PlaysACueAgainFromTheFramesConvertedTheFirstTime) {
  ASSERT_TRUE(fixtures::WriteFile(path_, fixtures::Wav(fixtures::WavSpec{})));
  std::string why;
  const auto first = Load(why);
  ASSERT_TRUE(first) << why;
  EXPECT_EQ(*first, Fresh()) << "converted to the device's rate as a first play converts it";
  const auto again = Load(why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again.get(), first.get()) << "converted again";
}

TEST_F(ConvertedCuesTest, ConvertsACueAgainOnceItsFileChanged) {
  const fixtures::WavSpec other{.channels = 2, .rate = 44100};
  // Each changes one thing the file is known by: its modification time, its size, its inode.
  const struct {
    const char* name;
    std::function<bool(const std::string&)> change;
  } changes[] = {
      {"the same size, written in place",
       [](const std::string& path) {
         auto bytes = fixtures::Wav(fixtures::WavSpec{});
         bytes.back() ^= 0x55;
         if (!fixtures::WriteFile(path, bytes)) return false;
         std::error_code error;  // a clock tick apart from the first write, whatever its grain
         std::filesystem::last_write_time(
             path, std::filesystem::last_write_time(path) + std::chrono::seconds(1), error);
         return !error;
       }},
      {"another sound, written in place",
       [&](const std::string& path) { return fixtures::WriteFile(path, fixtures::Wav(other)); }},
      {"another file renamed over it",
       [&](const std::string& path) {
         return fixtures::WriteFile(path + ".new", fixtures::Wav(other)) &&
                ::rename((path + ".new").c_str(), path.c_str()) == 0;
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_TRUE(fixtures::WriteFile(path_, fixtures::Wav(fixtures::WavSpec{})));
    std::string why;
    const auto before = Load(why);
    ASSERT_TRUE(before) << why;
    ASSERT_TRUE(change.change(path_)) << std::strerror(errno);
    const auto after = Load(why);
    ASSERT_TRUE(after) << why;
    EXPECT_NE(*after, *before);
    EXPECT_EQ(*after, Fresh());
  }
}

// Missing, a folder, a pipe, a device, too big or malformed: refused with the reason a first
// play gives, though the cue of that name played a moment ago.
TEST_F(ConvertedCuesTest, RefusesACueThatWentWrongAfterItPlayedForTheReasonAFirstPlayGives) {
  for (const auto& cue : fixtures::MalformedCues()) {
    SCOPED_TRACE(cue.name);
    ASSERT_TRUE(fixtures::WriteFile(path_, fixtures::Wav(fixtures::WavSpec{})));
    std::string why;
    ASSERT_TRUE(Load(why)) << why;
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    ASSERT_TRUE(fixtures::PlaceCue(cue, dir_.Path(), "cue.wav", why)) << why;
    EXPECT_FALSE(Load(why));
    EXPECT_EQ(why, cue.reason);
    std::filesystem::remove_all(path_);
  }
}

TEST_F(ConvertedCuesTest, RefusesACueThatBecameUnreadableAfterItPlayed) {
  ASSERT_TRUE(fixtures::WriteFile(path_, fixtures::Wav(fixtures::WavSpec{})));
  std::string why;
  ASSERT_TRUE(Load(why)) << why;
  ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
  const WithoutFileOverride asAUser;
  ASSERT_TRUE(asAUser.active()) << "could not give up the capability to read past permissions: "
                                << std::strerror(errno);
  EXPECT_FALSE(Load(why));
  EXPECT_NE(why.find("permission denied"), std::string::npos) << why;
}

}  // namespace
