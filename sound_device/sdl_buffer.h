// A cue buffer on the SDL device: one cue's converted samples, played as the mixer's voice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "sound_device/cue_decode.h"
#include "sound_device/mixer.h"

namespace sound_device {

struct Stream;

// The game releases its cue buffer before its device (audio/sound.h declares the buffer last),
// but the interface lets a buffer outlive the device that made it: it holds the stream only
// weakly, and once the device has closed the buffer is silent and stopped.
class SdlSoundBuffer final : public platform::SoundBuffer {
 public:
  SdlSoundBuffer(std::weak_ptr<Stream> stream, platform::BufferDesc desc,
                 std::shared_ptr<const CueSamples> samples);
  ~SdlSoundBuffer() override;
  SdlSoundBuffer(const SdlSoundBuffer&) = delete;
  SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

  bool SetVolume(std::int32_t hundredthsOfDb, std::string& why) override;
  bool SetPan(std::int32_t pan, std::string& why) override;
  bool Play(std::string& why) override;
  bool GetStatus(std::int32_t& status, std::string& why) override;
  bool Stop(std::string& why) override;

 private:
  void ApplyGains();

  std::weak_ptr<Stream> stream_;
  platform::BufferDesc desc_;
  std::shared_ptr<const CueSamples> samples_;  // shared with the device's cache, which may drop them
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  Voice voice_;
};

}  // namespace sound_device
