// The buffer's controls as the game speaks of them, applied to its voice with the device locked.
#include "sound_device/sdl_buffer.h"

#include <optional>
#include <utility>

#include "core/refuse.h"
#include "sound_device/stream.h"

namespace sound_device {

// This file implements a part of the platform's interface, in its own words.
using namespace platform;

namespace {

// Volume and pan in hundredths of a decibel of attenuation, as the game speaks of them.
float GainOf(std::int32_t hundredthsOfDb) {
  return static_cast<float>(SDL_pow(10.0, static_cast<double>(hundredthsOfDb) / 2000.0));
}

}  // namespace

SdlSoundBuffer::SdlSoundBuffer(std::weak_ptr<Stream> stream, BufferDesc desc,
                               std::shared_ptr<const CueSamples> samples)
    : stream_(std::move(stream)), desc_(desc), samples_(std::move(samples)) {
  voice_.samples = samples_->samples;
  voice_.channels = samples_->channels;
}

SdlSoundBuffer::~SdlSoundBuffer() {
  const auto stream = stream_.lock();
  if (!stream) return;  // the device has closed, and the voice with it
  DeviceLock lock(stream->device.Id());
  stream->mixer.Detach(voice_);
}

bool SdlSoundBuffer::SetVolume(std::int32_t hundredthsOfDb, std::string& why) {
  if ((desc_.Flags & kBufferCtrlVolume) == 0) return core::Refuse("the buffer has no volume control", why);
  if (hundredthsOfDb < kVolumeMin || hundredthsOfDb > kVolumeMax)
    return core::Refuse("volume out of range", why);
  volume_ = hundredthsOfDb;
  ApplyGains();
  return true;
}

bool SdlSoundBuffer::SetPan(std::int32_t pan, std::string& why) {
  if ((desc_.Flags & kBufferCtrlPan) == 0) return core::Refuse("the buffer has no pan control", why);
  if (pan < kPanLeft || pan > kPanRight) return core::Refuse("pan out of range", why);
  pan_ = pan;
  ApplyGains();
  return true;
}

bool SdlSoundBuffer::Play(std::string& why) {
  const auto stream = stream_.lock();
  if (!stream || SDL_GetAudioDeviceStatus(stream->device.Id()) != SDL_AUDIO_PLAYING)
    return core::Refuse("the sound device is not running", why);
  DeviceLock lock(stream->device.Id());
  stream->mixer.Start(voice_);
  return true;
}

bool SdlSoundBuffer::GetStatus(std::int32_t& status, std::string&) {
  status = kStatusStopped;
  const auto stream = stream_.lock();
  if (!stream) return true;
  DeviceLock lock(stream->device.Id());
  if (voice_.playing) status = kStatusPlaying;
  return true;
}

bool SdlSoundBuffer::Stop(std::string&) {
  const auto stream = stream_.lock();
  if (!stream) return true;  // the device has closed: nothing sounds
  DeviceLock lock(stream->device.Id());
  stream->mixer.Detach(voice_);
  return true;
}

// A positive pan attenuates the left channel, a negative one the right.
void SdlSoundBuffer::ApplyGains() {
  const float left = GainOf(volume_ - (pan_ > 0 ? pan_ : 0));
  const float right = GainOf(volume_ + (pan_ < 0 ? pan_ : 0));
  const auto stream = stream_.lock();
  std::optional<DeviceLock> lock;
  if (stream) lock.emplace(stream->device.Id());
  voice_.gainLeft = left;
  voice_.gainRight = right;
}

}  // namespace sound_device
