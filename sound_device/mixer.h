// The audio callback's side of cue playback: one voice at a time, mono or stereo, mixed with its
// gains into the device's 16-bit stereo stream. Everything here is guarded by the device lock.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "sound_device/callback_times.h"
#include "sound_device/cue_end_signal.h"
#include "sound_device/device_probe.h"

namespace sound_device {

struct Voice {
  std::span<const std::int16_t> samples;  // interleaved at the device's rate; not owned
  std::size_t channels = 2;               // 2: left, right; 1: the same sample to both sides
  std::size_t position = 0;               // index of the next sample to mix
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
  bool playing = false;
};

class Mixer {
 public:
  // silenceMs: how long the fresh device plays silence before any cue sounds; a cue started
  // meanwhile waits at its first sample (kFreshDeviceSilenceMs).
  Mixer(int rate, Uint32 cueEndedEvent, int silenceMs = 0);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Called on the audio thread with the device locked.
  void Fill(std::int16_t* out, std::size_t samples);

  // The rest are called on the main thread with the device locked.
  void Start(Voice& voice);
  void Detach(const Voice& voice);
  // Stops whatever voice sounds, as the device closes.
  void Silence();
  // How long the current voice still sounds, the fresh device's silence before it included, or -1
  // when none does.
  int MillisecondsLeft() const;
  // How long ago the last cue ran out on its own, or -1 when it was stopped or still sounds.
  std::int64_t MillisecondsSinceCueRanOut() const;
  // How long the sounding cue has waited for the device to take more of it: since the later of
  // the last callback and the cue's start; -1 when no cue sounds.
  std::int64_t MillisecondsWithoutProgress() const;
  // How long ago the device last called back, sounding or not.
  std::int64_t MillisecondsSinceCallback() const;
  // CallbackTimes::Settled.
  bool DeviceSettled() const { return callbacks_.Settled(); }
  // The device's callbacks since it opened, for whether they came late.
  const LateCallbacks& Late() const { return callbacks_.Late(); }
  // The device was opened anew at that period (frames at the mixer's rate), its callback not yet
  // running: it settles and is watched for late callbacks from its start.
  void NewStream(int periodFrames);

  // Posted by the callback as a cue's last sample goes out, next to the event (CueEndSignal).
  SDL_sem* CueEndedSignal() const { return cueEnded_.Semaphore(); }

  // Null, as the game leaves it, costs one test per callback.
  void SetProbe(DeviceProbe* probe) { probe_ = probe; }

 private:
  int rate_;
  CueEndSignal cueEnded_;
  Voice* current_ = nullptr;
  DeviceProbe* probe_ = nullptr;
  bool ranOut_ = false;   // the last cue's last sample went out and nothing started since
  Uint64 ranOutAt_ = 0;   // SDL_GetTicks64() then
  Uint64 startedAt_ = 0;  // SDL_GetTicks64() as the current cue started
  CallbackTimes callbacks_;
  std::size_t silenceLeft_;  // samples of the fresh device's silence still to go out
};

}  // namespace sound_device
