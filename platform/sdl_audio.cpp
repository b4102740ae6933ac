// SDL's audio subsystem behind the sound root, device and cue buffer of the platform layer.
#include "platform/sdl_audio.h"

#include <cstring>
#include <vector>

#include "platform/cue_file.h"
#include "platform/mixer.h"

namespace platform {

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

class SdlSoundBuffer final : public SoundBuffer {
 public:
  SdlSoundBuffer(AudioLink& link, BufferDesc desc, std::vector<std::int16_t> frames)
      : link_(link), desc_(desc) {
    voice_.frames = std::move(frames);
  }
  ~SdlSoundBuffer() override {
    if (link_.mixer == nullptr) return;  // the device has closed, and the voice with it
    DeviceLock lock(link_.device);
    link_.mixer->Detach(voice_);
  }
  SdlSoundBuffer(const SdlSoundBuffer&) = delete;
  SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

  bool SetVolume(std::int32_t hundredthsOfDb, std::string& why) override {
    if ((desc_.Flags & kBufferCtrlVolume) == 0) return Refuse("the buffer has no volume control", why);
    if (hundredthsOfDb < kVolumeMin || hundredthsOfDb > kVolumeMax) return Refuse("volume out of range", why);
    volume_ = hundredthsOfDb;
    ApplyGains();
    return true;
  }

  bool SetPan(std::int32_t pan, std::string& why) override {
    if ((desc_.Flags & kBufferCtrlPan) == 0) return Refuse("the buffer has no pan control", why);
    if (pan < kPanLeft || pan > kPanRight) return Refuse("pan out of range", why);
    pan_ = pan;
    ApplyGains();
    return true;
  }

  bool Play(std::string& why) override {
    if (link_.mixer == nullptr || SDL_GetAudioDeviceStatus(link_.device) != SDL_AUDIO_PLAYING)
      return Refuse("the sound device is not running", why);
    DeviceLock lock(link_.device);
    link_.mixer->Start(voice_);
    return true;
  }

  bool GetStatus(std::int32_t& status, std::string&) override {
    DeviceLock lock(link_.device);
    status = voice_.playing ? kStatusPlaying : kStatusStopped;
    return true;
  }

  bool Stop(std::string&) override {
    DeviceLock lock(link_.device);
    link_.mixer->Detach(voice_);
    return true;
  }

 private:
  static bool Refuse(const char* reason, std::string& why) {
    why = reason;
    return false;
  }

  // A positive pan attenuates the left channel, a negative one the right.
  void ApplyGains() {
    const float left = GainOf(volume_ - (pan_ > 0 ? pan_ : 0));
    const float right = GainOf(volume_ + (pan_ < 0 ? pan_ : 0));
    DeviceLock lock(link_.device);
    voice_.gainLeft = left;
    voice_.gainRight = right;
  }

  AudioLink& link_;
  BufferDesc desc_;
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  Voice voice_;
};

void SDLCALL FillStream(void* userdata, Uint8* stream, int len) {
  static_cast<Mixer*>(userdata)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

class SdlSoundDevice final : public SoundDevice {
 public:
  SdlSoundDevice(AudioLink& link, SDL_AudioDeviceID device, const SDL_AudioSpec& spec)
      : link_(link), device_(device), spec_(spec) {}
  ~SdlSoundDevice() override {
    LetLastCueOut();
    SDL_CloseAudioDevice(device_);  // waits for a running callback, so the mixer can go after
    link_.device = 0;
    link_.mixer = nullptr;
  }
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  void Attach(std::unique_ptr<Mixer> mixer) {
    mixer_ = std::move(mixer);
    link_.device = device_;
    link_.mixer = mixer_.get();
  }

  bool SetCooperativeLevel(WindowHandle window, std::int32_t level, std::string& why) override {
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

  std::unique_ptr<SoundBuffer> CreateBufferFromFile(const std::string& fileName,
                                                    const BufferDesc& desc,
                                                    std::string& why) override {
    std::vector<std::int16_t> frames;
    if (!LoadCueFrames(fileName, spec_, frames, why)) return nullptr;
    return std::make_unique<SdlSoundBuffer>(link_, desc, std::move(frames));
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
      if (mixer_) since = mixer_->MillisecondsSinceCueRanOut();
    }
    if (since >= 0 && since < kOutputBufferMs) SDL_Delay(static_cast<Uint32>(kOutputBufferMs - since));
  }

  AudioLink& link_;
  SDL_AudioDeviceID device_;
  SDL_AudioSpec spec_;
  std::unique_ptr<Mixer> mixer_;
};

class SdlSoundRoot final : public SoundRoot {
 public:
  explicit SdlSoundRoot(AudioLink& link) : link_(link) {}
  ~SdlSoundRoot() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  SdlSoundRoot(const SdlSoundRoot&) = delete;
  SdlSoundRoot& operator=(const SdlSoundRoot&) = delete;

  std::unique_ptr<SoundDevice> CreateSoundDevice(const std::string& deviceId,
                                                 std::string& why) override {
    auto mixer = std::make_unique<Mixer>(kDeviceRate, link_.cueEndedEvent);
    mixer->SetProbe(link_.probe);
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = static_cast<Uint16>(DevicePeriodFrames(SDL_GetCurrentAudioDriver()));
    want.callback = FillStream;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, and cues are converted
    // once, at load, to exactly this format.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(deviceId.empty() ? nullptr : deviceId.c_str(), 0, &want, &have, 0);
    if (device == 0) {
      why = std::string("SDL_OpenAudioDevice: ") + SDL_GetError();
      return nullptr;
    }
    auto sound = std::make_unique<SdlSoundDevice>(link_, device, have);
    sound->Attach(std::move(mixer));
    SDL_PauseAudioDevice(device, 0);
    return sound;
  }

 private:
  AudioLink& link_;
};

}  // namespace

int DevicePeriodFrames(const char* driver) {
  const bool directSound = driver != nullptr && SDL_strcmp(driver, "directsound") == 0;
  return directSound ? kDirectSoundPeriodFrames : kDevicePeriodFrames;
}

std::unique_ptr<SoundRoot> CreateSdlSoundRoot(AudioLink& link, std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("SDL_InitSubSystem(SDL_INIT_AUDIO): ") + SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SdlSoundRoot>(link);
}

}  // namespace platform
