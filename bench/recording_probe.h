// Records, with a timestamp, every stretch of a cue the mixer hands to the device, and when the
// mixer last posted a cue's end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound_device/device_probe.h"

namespace bench {

struct Stretch {
  const void* voice = nullptr;  // which cue buffer
  std::size_t from = 0;         // sample range handed over
  std::size_t to = 0;
  std::size_t size = 0;      // the cue's whole length in samples
  std::size_t channels = 2;  // of the cue: 1 or 2 samples a frame
  std::uint64_t at = 0;      // performance counter at the hand-over
  bool First() const { return from == 0; }
  bool Last() const { return to == size; }
  std::size_t Frames() const { return (to - from) / channels; }
};

class RecordingProbe final : public sound_device::DeviceProbe {
 public:
  explicit RecordingProbe(std::size_t capacity) : stretches_(capacity) {}

  void SamplesOut(const sound_device::Voice& voice, std::size_t from, std::size_t to) override;
  void CueEndPosted() override;

  // Forgets what was recorded; only call while no cue sounds.
  std::size_t Capacity() const { return stretches_.size(); }
  void Clear() { count_.store(0, std::memory_order_release); }
  // The stretches recorded so far, oldest first (a copy, safe while recording goes on).
  std::vector<Stretch> Snapshot() const;
  // The performance counter when the mixer last posted a cue's end; 0 before the first.
  std::uint64_t EndPostedAt() const { return endPostedAt_.load(std::memory_order_acquire); }

 private:
  std::vector<Stretch> stretches_;  // preallocated: the audio thread never allocates
  std::atomic<std::size_t> count_{0};
  std::atomic<std::uint64_t> endPostedAt_{0};
};

}  // namespace bench
