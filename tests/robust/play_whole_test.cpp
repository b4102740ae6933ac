// Every valid cue played through the real SDL layer comes out of the device whole: the disk
// driver's output, read from a named pipe, holds exactly the cue's converted samples in order;
// and every untidy file, byte-built or written by a real tool, comes out as its tidy twin.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/cue_file.h"
#include "platform/sdl_audio.h"
#include "tests/robust/cue_fixtures.h"
#include "tests/robust/sdl_rig.h"
#include "tests/support/test_support.h"

namespace {

// Reads the device's output from a named pipe, keeping what lies between the first and the
// last non-zero sample, so that silence before and after the cue costs no memory.
class PipeCapture {
 public:
  explicit PipeCapture(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    reader_ = std::thread([this] { Read(); });
  }
  ~PipeCapture() { Finish(); }
  // Call once the device is closed, which ends the stream.
  const std::vector<std::int16_t>& Finish() {
    if (!reader_.joinable()) return kept_;
    // Should SDL never have opened the pipe, a writer of our own releases the reader.
    const int releaser = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (releaser >= 0) ::close(releaser);
    reader_.join();
    return kept_;
  }

 private:
  void Read() {
    const int fd = ::open(path_.c_str(), O_RDONLY);  // waits for SDL to open it for writing
    if (fd < 0) return;
    std::int16_t buffer[4096];
    std::size_t zeros = 0;  // silent samples since the last sound, kept only if sound follows
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof *buffer; ++i) {
        if (buffer[i] == 0) {
          if (!kept_.empty()) ++zeros;
          continue;
        }
        kept_.insert(kept_.end(), zeros, 0);
        zeros = 0;
        kept_.push_back(buffer[i]);
      }
    }
    ::close(fd);
  }

  std::string path_;
  std::thread reader_;
  std::vector<std::int16_t> kept_;
};

std::vector<std::int16_t> Trimmed(const std::vector<std::int16_t>& samples) {
  std::size_t first = 0;
  std::size_t last = samples.size();
  while (first < last && samples[first] == 0) ++first;
  while (last > first && samples[last - 1] == 0) --last;
  return {samples.begin() + static_cast<std::ptrdiff_t>(first), samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

SDL_AudioSpec DeviceSpec() {
  SDL_AudioSpec device{};
  device.freq = platform::kDeviceRate;
  device.format = AUDIO_S16SYS;
  device.channels = platform::kDeviceChannels;
  return device;
}

// Plays dir/cue.wav through the real SDL layer into the disk driver and checks that what came
// out is exactly the loader's decode of dir/reference.wav.
void ExpectPlayedAs(const fixtures::TempDir& dir, const std::string& reference) {
  std::vector<std::int16_t> expected;
  std::string why;
  ASSERT_TRUE(platform::LoadCueFrames(dir / reference, DeviceSpec(), expected, why)) << why;

  fixtures::UseHeadlessSdl(dir / "out.raw", 0);
  PipeCapture capture(dir / "out.raw");
  {
    fixtures::WorkingDirectory cwd(dir.path());
    fixtures::Rig rig;
    rig.Start();  // silent start-up cues
    rig.Form().PlayCue("cue.wav", 0, true);
  }  // the device closes, and with it the pipe
  const auto& played = capture.Finish();
  const auto wanted = Trimmed(expected);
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
    ASSERT_TRUE(fixtures::MakeToolCue(cue, dir.path(), why)) << why;
    ExpectPlayedAs(dir, "reference.wav");
  }
}

}  // namespace
