// The audio-thread side writes into a preallocated array and publishes the count.
#include "bench/recording_probe.h"

#include "bench/clock.h"
#include "sound_device/mixer.h"

namespace bench {

void RecordingProbe::SamplesOut(const sound_device::Voice& voice, std::size_t from, std::size_t to) {
  const std::uint64_t at = Now();
  const std::size_t n = count_.load(std::memory_order_relaxed);
  if (n >= stretches_.size()) return;  // full: later stretches are dropped, never overwritten
  stretches_[n] = {&voice, from, to, voice.samples.size(), voice.channels, at};
  count_.store(n + 1, std::memory_order_release);
}

void RecordingProbe::CueEndPosted() { endPostedAt_.store(Now(), std::memory_order_release); }

std::vector<Stretch> RecordingProbe::Snapshot() const {
  const std::size_t n = count_.load(std::memory_order_acquire);
  return {stretches_.begin(), stretches_.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace bench
