// SDL's audio subsystem behind the sound root, device and cue buffer of the platform layer.
#include "sound_device/sdl_audio.h"

#include <cstring>
#include <optional>
#include <vector>

#include "core/refuse.h"
#include "sound_device/audio_driver.h"
#include "sound_device/cue_file.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"
#include "sound_device/mixer.h"

namespace sound_device {

// This file implements the sound half of the platform's interface, in its own words.
using namespace platform;

namespace {

// Volume and pan in hundredths of a decibel of attenuation, as the game speaks of them.
float GainOf(std::int32_t hundredthsOfDb) {
  return static_cast<float>(SDL_pow(10.0, static_cast<double>(hundredthsOfDb) / 2000.0));
}

class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

// A buffer may outlive its device (the device closes first when the game ends): it holds the
// mixer only weakly, and once the device has closed it is silent and stopped.
class SdlSoundBuffer final : public SoundBuffer {
 public:
  SdlSoundBuffer(std::weak_ptr<Mixer> mixer, SDL_AudioDeviceID device, BufferDesc desc,
                 std::shared_ptr<const CueSamples> samples)
      : mixer_(std::move(mixer)), device_(device), desc_(desc), samples_(std::move(samples)) {
    voice_.samples = *samples_;
  }
  ~SdlSoundBuffer() override {
    const auto mixer = mixer_.lock();
    if (!mixer) return;  // the device has closed, and the voice with it
    DeviceLock lock(device_);
    mixer->Detach(voice_);
  }
  SdlSoundBuffer(const SdlSoundBuffer&) = delete;
  SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

  bool SetVolume(std::int32_t hundredthsOfDb, std::string& why) override {
    if ((desc_.Flags & kBufferCtrlVolume) == 0) return core::Refuse("the buffer has no volume control", why);
    if (hundredthsOfDb < kVolumeMin || hundredthsOfDb > kVolumeMax)
      return core::Refuse("volume out of range", why);
    volume_ = hundredthsOfDb;
    ApplyGains();
    return true;
  }

  bool SetPan(std::int32_t pan, std::string& why) override {
    if ((desc_.Flags & kBufferCtrlPan) == 0) return core::Refuse("the buffer has no pan control", why);
    if (pan < kPanLeft || pan > kPanRight) return core::Refuse("pan out of range", why);
    pan_ = pan;
    ApplyGains();
    return true;
  }

  bool Play(std::string& why) override {
    const auto mixer = mixer_.lock();
    if (!mixer || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
      return core::Refuse("the sound device is not running", why);
    DeviceLock lock(device_);
    mixer->Start(voice_);
    return true;
  }

  bool GetStatus(std::int32_t& status, std::string&) override {
    status = kStatusStopped;
    if (mixer_.expired()) return true;
    DeviceLock lock(device_);
    if (voice_.playing) status = kStatusPlaying;
    return true;
  }

  bool Stop(std::string&) override {
    const auto mixer = mixer_.lock();
    if (!mixer) return true;  // the device has closed: nothing sounds
    DeviceLock lock(device_);
    mixer->Detach(voice_);
    return true;
  }

 private:
  // A positive pan attenuates the left channel, a negative one the right.
  void ApplyGains() {
    const float left = GainOf(volume_ - (pan_ > 0 ? pan_ : 0));
    const float right = GainOf(volume_ + (pan_ < 0 ? pan_ : 0));
    std::optional<DeviceLock> lock;
    if (!mixer_.expired()) lock.emplace(device_);
    voice_.gainLeft = left;
    voice_.gainRight = right;
  }

  std::weak_ptr<Mixer> mixer_;
  SDL_AudioDeviceID device_;
  BufferDesc desc_;
  std::shared_ptr<const CueSamples> samples_;  // shared with the device's cache, which may drop them
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  Voice voice_;
};

void SDLCALL FillStream(void* userdata, Uint8* stream, int len) {
  static_cast<Mixer*>(userdata)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

class SdlSoundDevice final : public SoundDevice, public OpenSound {
 public:
  // Owns the device and the mixer its callback fills from, and registers with the platform.
  SdlSoundDevice(SoundRegistry& registry, SDL_AudioDeviceID device, const SDL_AudioSpec& spec,
                 std::shared_ptr<Mixer> mixer)
      : registry_(registry), device_(device), spec_(spec), mixer_(std::move(mixer)), cues_(spec) {
    registry_.SoundOpened(*this);
  }
  ~SdlSoundDevice() override {
    LetLastCueOut();
    SDL_CloseAudioDevice(device_);  // waits for a running callback, so the mixer can go after
    registry_.SoundClosed(*this);
  }
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  std::uint32_t DeviceId() const override { return device_; }
  int PeriodMilliseconds() const override { return (spec_.samples * 1000 + spec_.freq - 1) / spec_.freq; }
  Mixer& DeviceMixer() override { return *mixer_; }
  int Rate() const { return spec_.freq; }

  bool SetCooperativeLevel(WindowId window, std::int32_t level, std::string& why) override {
    // SDL shares the device with every other program; only the arguments can be wrong.
    if (window == 0) {
      why = "no window to attach the sound device to";
      return false;
    }
    if (level < 1 || level > 3) {
      why = "unknown cooperative level " + std::to_string(level);
      return false;
    }
    return true;
  }

  std::unique_ptr<SoundBuffer> CreateBufferFromFile(const std::string& fileName, const BufferDesc& desc,
                                                    std::string& why) override {
    auto samples = cues_.Load(fileName, why);
    if (!samples) return nullptr;
    return std::make_unique<SdlSoundBuffer>(mixer_, device_, desc, std::move(samples));
  }

 private:
  // A cue that ran out just now is still in the system's output buffer: under Windows' shared
  // drivers that is up to about a tenth of a second, which closing the device would throw away,
  // so a farewell would lose its end. A stopped cue is closed on at once.
  void LetLastCueOut() {
    constexpr std::int64_t kOutputBufferMs = 150;
    std::int64_t since = -1;
    {
      DeviceLock lock(device_);
      since = mixer_->MillisecondsSinceCueRanOut();
    }
    if (since >= 0 && since < kOutputBufferMs) SDL_Delay(static_cast<Uint32>(kOutputBufferMs - since));
  }

  SoundRegistry& registry_;
  SDL_AudioDeviceID device_;
  SDL_AudioSpec spec_;
  std::shared_ptr<Mixer> mixer_;  // the only owner; buffers hold it weakly
  CueCache cues_;                 // every cue converted to spec_ once
};

class SdlSoundRoot final : public SoundRoot {
 public:
  explicit SdlSoundRoot(SoundRegistry& registry) : registry_(registry) {}
  ~SdlSoundRoot() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  SdlSoundRoot(const SdlSoundRoot&) = delete;
  SdlSoundRoot& operator=(const SdlSoundRoot&) = delete;

  std::unique_ptr<SoundDevice> CreateSoundDevice(const std::string& deviceId, std::string& why) override {
    const char* name = deviceId.empty() ? nullptr : deviceId.c_str();
    const int rate = DeviceRateFor(name);
    auto sound = Open(name, rate, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, why);
    // A driver may settle on a rate of its own; the mixer counts time at the device's rate, so
    // the device is opened once more, at that rate as it stands.
    if (sound && sound->Rate() != rate) {
      const int obtained = sound->Rate();
      sound.reset();
      sound = Open(name, obtained, 0, why);
    }
    if (!sound) return nullptr;
    SDL_PauseAudioDevice(sound->DeviceId(), 0);
    return sound;
  }

 private:
  // The device at the given rate and its period there (PeriodFramesFor); SDL
  // converts only what the flags do not let it change, and cues are converted once, at load, to
  // the format it reports.
  std::unique_ptr<SdlSoundDevice> Open(const char* name, int rate, int allowedChanges, std::string& why) {
    auto mixer = std::make_shared<Mixer>(rate, registry_.CueEndedEvent(), kFreshDeviceSilenceMs);
    mixer->SetDiagnostics(registry_.DiagnosticsOrNull());
    SDL_AudioSpec want = DeviceFormat(rate);
    want.samples = static_cast<Uint16>(PeriodFramesFor(rate, SDL_GetCurrentAudioDriver()));
    want.callback = FillStream;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 0, &want, &have, allowedChanges);
    if (device == 0) {
      const char* driver = SDL_GetCurrentAudioDriver();
      why = std::string("SDL's ") + (driver != nullptr ? driver : "unknown") +
            " audio driver: SDL_OpenAudioDevice: " + SDL_GetError();
      return nullptr;
    }
    return std::make_unique<SdlSoundDevice>(registry_, device, have, std::move(mixer));
  }

  SoundRegistry& registry_;
};

}  // namespace

std::unique_ptr<SoundRoot> CreateSdlSoundRoot(SoundRegistry& registry, std::string& why) {
  if (!StartAudioDriver(why)) return nullptr;
  return std::make_unique<SdlSoundRoot>(registry);
}

}  // namespace sound_device
