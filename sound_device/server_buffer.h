// How much the sound server holds ahead of what it plays. SDL 2.26's pulseaudio driver asks
// PulseAudio for a target buffer (tlength) of one whole period, so a key's cue waits for that
// period in the server's buffer on top of the wait for the next callback. libpulse sizes the
// buffer from PULSE_LATENCY_MSEC instead, read as the stream connects: the game sets it for the
// moment its device opens, unless the player has set it.
#pragma once

#include <string>

namespace platform {

// The server buffer the game asks PulseAudio for, in milliseconds: shorter than the period, which
// is what the driver would ask for, yet long enough to stay clean on a busy machine, by
// measurement (BENCHMARKS.md).
inline constexpr int kPulseServerBufferMs = 7;

// While it lives, PULSE_LATENCY_MSEC is kPulseServerBufferMs when driver is "pulseaudio" and the
// environment has no PULSE_LATENCY_MSEC of its own (set, even empty, it is the player's and is
// left alone); on every other driver, and on Windows, it does nothing. Unset again at the end,
// so that no program the game starts inherits it.
class PulseServerBuffer {
 public:
  explicit PulseServerBuffer(const char* driver);
  ~PulseServerBuffer();
  PulseServerBuffer(const PulseServerBuffer&) = delete;
  PulseServerBuffer& operator=(const PulseServerBuffer&) = delete;

 private:
  bool set_ = false;
};

}  // namespace platform
