// The sound device on SDL: one opened output device, the stream its buffers play through, the
// cue cache that converts each cue to its format once, and its period, which it moves as the
// rule (adaptive_period.h) calls for.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "sound_device/converted_cues.h"
#include "sound_device/device_handle.h"
#include "sound_device/device_probe.h"
#include "sound_device/open_sound.h"

namespace sound_device {

class EventLoopSound;
struct Stream;

class SdlSoundDevice final : public platform::SoundDevice, public OpenSound {
 public:
  // Owns the device and the mixer its callback fills from, and tells the event loop's side of it
  // (loop) while it is open. longFrames: the period it moves to once its callbacks come late; its
  // own period if none.
  SdlSoundDevice(EventLoopSound& loop, const char* name, DeviceHandle device, const SDL_AudioSpec& spec,
                 std::shared_ptr<Stream> stream, int longFrames);
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  int Rate() const { return spec_.freq; }
  void Run();

  // OpenSound
  std::uint32_t DeviceId() const override;
  int PeriodMilliseconds() const override { return (spec_.samples * 1000 + spec_.freq - 1) / spec_.freq; }
  Mixer& DeviceMixer() override;
  PeriodSigns SignsForAMove() override;
  void MoveToLongerPeriod() override;

  // platform::SoundDevice
  bool SetCooperativeLevel(platform::WindowId window, std::int32_t level, std::string& why) override;
  std::unique_ptr<platform::SoundBuffer> CreateBufferFromFile(const std::string& fileName,
                                                              const platform::BufferDesc& desc,
                                                              std::string& why) override;

 private:
  // A stopped cue is closed on at once; one that ran out is let out (kOutputBufferMs).
  void LetLastCueOut();
  void Report(PeriodEvent what, int frames, int lateCallbacks);

  EventLoopSound& loop_;
  DeviceProbe* probe_;               // null but in tests and measurements
  std::optional<std::string> name_;  // the output device asked for; none: the default one
  SDL_AudioSpec spec_;
  int longFrames_;
  bool stayShort_ = false;          // a move failed: the device keeps its period
  int lateSeen_ = 0;                // late callbacks at the last look for a move
  std::shared_ptr<Stream> stream_;  // the only owner; buffers hold it weakly
  ConvertedCues cues_;              // every cue converted to spec_ once
};

}  // namespace sound_device
