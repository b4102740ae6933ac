// Records, with a timestamp, every stretch of a cue the mixer hands to the device.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mix_probe.h"

namespace bench {

struct Stretch {
  const void* voice = nullptr;  // which cue buffer
  std::size_t from = 0;         // sample range handed over
  std::size_t to = 0;
  std::size_t size = 0;         // the cue's whole length in samples
  std::uint64_t at = 0;         // performance counter at the hand-over
  bool First() const { return from == 0; }
  bool Last() const { return to == size; }
};

class RecordingProbe final : public platform::MixProbe {
 public:
  explicit RecordingProbe(std::size_t capacity) : stretches_(capacity) {}

  void SamplesOut(const platform::Voice& voice, std::size_t from, std::size_t to) override;

  // Forgets what was recorded; only call while no cue sounds.
  std::size_t Capacity() const { return stretches_.size(); }
  void Clear() { count_.store(0, std::memory_order_release); }
  // The stretches recorded so far, oldest first (a copy, safe while recording goes on).
  std::vector<Stretch> Snapshot() const;

 private:
  std::vector<Stretch> stretches_;  // preallocated: the audio thread never allocates
  std::atomic<std::size_t> count_{0};
};

}  // namespace bench
