// 100,000 cues through the real SDL layer on the disk driver at full speed, waited and not
// waited, each cutting off the one before: memory stays flat and SDL's allocations return.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sound_device/converted_cues.h"
#include "sound_device/device_format.h"
#include "tests/support/cue_fixtures.h"
#include "tests/support/sdl_rig.h"
#include "tests/support/test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOLLENBY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOLLENBY_UNDER_ASAN 1
#endif
#ifdef HOLLENBY_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// What the program holds. Under AddressSanitizer resident memory also holds the freed blocks it
// keeps back to catch a use after free, which pile up with every cue until their cap; there the
// allocator's count of live bytes is the program's own part.
std::uint64_t ProgramMemory() {
#ifdef HOLLENBY_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return fixtures::ResidentBytes();
#endif
}

constexpr int kCalls = 100000;
constexpr int kWarmUp = 10000;

// SDL keeps the entries of its event queue for reuse, so its pool grows to the deepest the queue
// has ever been, and a busy machine, slower to take the cues' end events, makes it deeper: a
// queue this deep, filled and emptied once, stops that from counting as allocations that stay.
constexpr int kEventPoolDepth = 512;

void FillEventPool() {
  const Uint32 type = SDL_RegisterEvents(1);
  ASSERT_NE(type, static_cast<Uint32>(-1));
  SDL_Event event{};
  event.type = type;
  for (int i = 0; i < kEventPoolDepth; ++i) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  SDL_FlushEvent(type);
}

double Mb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Stereo frames of the disk driver's output in which either channel is not silent.
std::uint64_t SoundingFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::int16_t> buffer(65536);
  std::uint64_t sounding = 0;
  while (in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size() * 2)) ||
         in.gcount() > 0) {
    const auto samples = static_cast<std::size_t>(in.gcount()) / 2;
    for (std::size_t i = 0; i + 1 < samples; i += 2)
      sounding += (buffer[i] != 0 || buffer[i + 1] != 0) ? 1 : 0;
  }
  return sounding;
}

fixtures::WavSpec Cue(std::uint16_t channels, std::uint32_t rate, double seconds) {
  fixtures::WavSpec spec;
  spec.channels = channels;
  spec.rate = rate;
  spec.seconds = seconds;
  return spec;
}

TEST(Soak, HundredThousandCuesLeaveMemoryFlat) {
  fixtures::TempDir dir;
  // The disk driver writes as fast as it can, so the file grows quickly; it goes with the folder.
  fixtures::UseHeadlessSdl(dir / "out.raw", 0);
  ASSERT_TRUE(fixtures::WriteFile(dir / "short.wav", fixtures::Wav(Cue(1, 22050, 0.005))));
  ASSERT_TRUE(fixtures::WriteFile(dir / "long.wav", fixtures::Wav(Cue(1, 22050, 0.5))));
  ASSERT_TRUE(fixtures::WriteFile(dir / "stereo.wav", fixtures::Wav(Cue(2, 44100, 0.05))));
  fixtures::WorkingDirectory cwd(dir.Path());

  const int allocationsBefore = SDL_GetNumAllocations();
  auto rig = std::make_unique<fixtures::Rig>();
  rig->Start();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t residentAfterWarmUp = 0;
  std::uint64_t residentHighest = 0;
  int allocationsAfterWarmUp = 0;
  int waited = 0;
  for (int i = 0; i < kCalls; ++i) {
    // One call in fifty waits for its short cue (each wait costs SDL's event poll about a
    // millisecond); the rest start a cue and let the next cut it off.
    const bool wait = i % 50 == 0;
    const char* name = wait ? "short.wav" : (i % 2 == 0 ? "long.wav" : "stereo.wav");
    rig->Form().PlayCue(name, 0, wait);
    waited += wait ? 1 : 0;
    if (i % 1000 == 999) {
      // The rig's own record of the cues would grow with every call; the program's must not.
      rig->Observed().cuesStarted.clear();
      rig->Observed().cueStartTimes.clear();
      const std::uint64_t resident = ProgramMemory();
      if (i + 1 == kWarmUp) {
        FillEventPool();
        residentAfterWarmUp = resident;
        allocationsAfterWarmUp = SDL_GetNumAllocations();
      }
      if (i + 1 > kWarmUp && resident > residentHighest) residentHighest = resident;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int allocationsAtEnd = SDL_GetNumAllocations();
  const std::uint64_t residentAtEnd = ProgramMemory();
  rig.reset();
  const int allocationsAfter = SDL_GetNumAllocations();

  std::printf(
      "soak: %d calls (%d waited) in %.2f s; memory %.2f MB after warm-up, %.2f MB highest, "
      "%.2f MB at the end; SDL allocations %d before SDL started, %d after warm-up, %d at the end, %d after SDL_Quit\n",
      kCalls, waited, seconds, Mb(residentAfterWarmUp), Mb(residentHighest), Mb(residentAtEnd),
      allocationsBefore, allocationsAfterWarmUp, allocationsAtEnd, allocationsAfter);
  // The cues reached the device: at least every waited cue, whole.
  const std::uint64_t sounding = SoundingFrames(dir / "out.raw");
  std::printf("soak: %llu frames with sound in the device's output\n",
              static_cast<unsigned long long>(sounding));
  EXPECT_GE(sounding, static_cast<std::uint64_t>(waited) * fixtures::FramesOf(Cue(1, 22050, 0.005)) * 9 / 10);
  EXPECT_LE(residentHighest, residentAfterWarmUp + 2 * 1024 * 1024);
  EXPECT_EQ(allocationsAtEnd, allocationsAfterWarmUp);
  EXPECT_EQ(allocationsAfter, allocationsBefore);
}

}  // namespace

#ifndef HOLLENBY_UNDER_ASAN
namespace {

// Fills a block of that many bytes, so that its pages are resident, and frees it.
void TouchAndFree(std::size_t bytes) {
  std::vector<char> block(bytes, 1);
  volatile char seen = block[bytes / 2];  // the block is used, so it cannot be left out
  (void)seen;
}

// A freed block of a cue's size goes back to the system at once, also after a larger one was
// freed (the welcome's conversion), which would raise glibc's own threshold for that past it: so
// a device's store of converted cues keeps it.
TEST(Soak, ACueSizedBlockFreedAfterALargerOneLeavesNothingResident) {
  const sound_device::ConvertedCues cues(sound_device::DeviceFormat(48000));
  TouchAndFree(8 << 20);
  const std::uint64_t before = fixtures::ResidentBytes();
  TouchAndFree(2 << 20);
  const std::uint64_t after = fixtures::ResidentBytes();
  EXPECT_LT(after, before + (256 << 10)) << Mb(after - before) << " MB stayed";
}

}  // namespace
#endif  // not in the sanitizer build: its allocator stands in for glibc's and keeps freed blocks back
