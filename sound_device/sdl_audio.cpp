// SDL's audio subsystem behind the sound root, device and cue buffer of the platform layer.
#include "sound_device/sdl_audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/refuse.h"
#include "sound_device/audio_driver.h"
#include "sound_device/cue_file.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"
#include "sound_device/event_loop_sound.h"
#include "sound_device/mixer.h"
#include "sound_device/open_sound.h"
#include "sound_device/period_seam.h"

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

bool shortOnEveryDriver = false;

// One opened SDL output device, closed with the object.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  explicit DeviceHandle(SDL_AudioDeviceID id) : id_(id) {}
  ~DeviceHandle() { Close(); }
  DeviceHandle(DeviceHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  DeviceHandle& operator=(DeviceHandle&& other) noexcept {
    if (this != &other) {
      Close();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SDL_AudioDeviceID Id() const { return id_; }

 private:
  void Close() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
    id_ = 0;
  }
  SDL_AudioDeviceID id_ = 0;
};

// What the device's buffers reach it through: the mixer its callback fills from, and the SDL
// device that plays it, which a move to the longer period replaces. The device comes after the
// mixer, so it closes, its callback over, before the mixer goes.
struct Stream {
  Stream(int rate, Uint32 cueEndedEvent, int silenceMs) : mixer(rate, cueEndedEvent, silenceMs) {}
  Mixer mixer;
  DeviceHandle device;
};

// A buffer may outlive its device (the device closes first when the game ends): it holds the
// stream only weakly, and once the device has closed it is silent and stopped.
class SdlSoundBuffer final : public SoundBuffer {
 public:
  SdlSoundBuffer(std::weak_ptr<Stream> stream, BufferDesc desc, std::shared_ptr<const CueSamples> samples)
      : stream_(std::move(stream)), desc_(desc), samples_(std::move(samples)) {
    voice_.samples = samples_->samples;
    voice_.channels = samples_->channels;
  }
  ~SdlSoundBuffer() override {
    const auto stream = stream_.lock();
    if (!stream) return;  // the device has closed, and the voice with it
    DeviceLock lock(stream->device.Id());
    stream->mixer.Detach(voice_);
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
    const auto stream = stream_.lock();
    if (!stream || SDL_GetAudioDeviceStatus(stream->device.Id()) != SDL_AUDIO_PLAYING)
      return core::Refuse("the sound device is not running", why);
    DeviceLock lock(stream->device.Id());
    stream->mixer.Start(voice_);
    return true;
  }

  bool GetStatus(std::int32_t& status, std::string&) override {
    status = kStatusStopped;
    const auto stream = stream_.lock();
    if (!stream) return true;
    DeviceLock lock(stream->device.Id());
    if (voice_.playing) status = kStatusPlaying;
    return true;
  }

  bool Stop(std::string&) override {
    const auto stream = stream_.lock();
    if (!stream) return true;  // the device has closed: nothing sounds
    DeviceLock lock(stream->device.Id());
    stream->mixer.Detach(voice_);
    return true;
  }

 private:
  // A positive pan attenuates the left channel, a negative one the right.
  void ApplyGains() {
    const float left = GainOf(volume_ - (pan_ > 0 ? pan_ : 0));
    const float right = GainOf(volume_ + (pan_ < 0 ? pan_ : 0));
    const auto stream = stream_.lock();
    std::optional<DeviceLock> lock;
    if (stream) lock.emplace(stream->device.Id());
    voice_.gainLeft = left;
    voice_.gainRight = right;
  }

  std::weak_ptr<Stream> stream_;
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

// A cue that ran out just now is still in the system's output buffer: under Windows' shared
// drivers that is up to about a tenth of a second, which closing the device would throw away, so
// a farewell would lose its end.
constexpr std::int64_t kOutputBufferMs = 150;

// How much longer a cue that ran out sinceMs ago (Mixer::MillisecondsSinceCueRanOut, -1 for
// none) is still going out; 0 once it is out.
int MillisecondsStillGoingOut(std::int64_t sinceMs) {
  return sinceMs >= 0 && sinceMs < kOutputBufferMs ? static_cast<int>(kOutputBufferMs - sinceMs) : 0;
}

// Where the measurements ask for it (HOLLENBY_PERIOD_LOG names a file), what the device's period
// did, a line each: opened, more late callbacks seen in a wait for a key, moved, closed.
class PeriodLog {
 public:
  PeriodLog() {
    const char* path = std::getenv("HOLLENBY_PERIOD_LOG");
    if (path != nullptr && *path != '\0') file_ = std::fopen(path, "a");
  }
  ~PeriodLog() {
    if (file_ != nullptr) std::fclose(file_);
  }
  PeriodLog(const PeriodLog&) = delete;
  PeriodLog& operator=(const PeriodLog&) = delete;

  void Line(const char* what, int frames, int lateCallbacks) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s at %d frames, %llu ms after opening, %d late callbacks\n", what, frames,
                 static_cast<unsigned long long>(SDL_GetTicks64() - openedAt_), lateCallbacks);
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
  Uint64 openedAt_ = SDL_GetTicks64();
};

// The device as SDL opens it, paused, at that period, its callback filling from mixer; 0 with
// SDL's error when it cannot be opened.
SDL_AudioDeviceID OpenPaused(const char* name, const SDL_AudioSpec& format, int frames, Mixer& mixer,
                             int allowedChanges, SDL_AudioSpec& have) {
  SDL_AudioSpec want = format;
  want.samples = static_cast<Uint16>(frames);
  want.callback = FillStream;
  want.userdata = &mixer;
  return SDL_OpenAudioDevice(name, 0, &want, &have, allowedChanges);
}

class SdlSoundDevice final : public SoundDevice, public OpenSound {
 public:
  // Owns the device and the mixer its callback fills from, and tells the event loop's side of it.
  // longFrames: the period it moves to once its callbacks come late; its own period if none.
  SdlSoundDevice(EventLoopSound& loop, const char* name, DeviceHandle device, const SDL_AudioSpec& spec,
                 std::shared_ptr<Stream> stream, int longFrames)
      : loop_(loop),
        name_(name != nullptr ? std::optional<std::string>(name) : std::nullopt),
        spec_(spec),
        longFrames_(longFrames),
        stream_(std::move(stream)),
        cues_(spec) {
    stream_->device = std::move(device);
    StartWatching();
    log_.Line("opened", spec_.samples, 0);
    loop_.Opened(*this);
  }
  ~SdlSoundDevice() override {
    LetLastCueOut();
    int late = 0;
    {
      DeviceLock lock(stream_->device.Id());
      late = stream_->mixer.Late().LateCount();
    }
    stream_->device = DeviceHandle();  // waits for a running callback
    log_.Line("closed", spec_.samples, late);
    loop_.Closed(*this);
  }
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  std::uint32_t DeviceId() const override { return stream_->device.Id(); }
  int PeriodMilliseconds() const override { return (spec_.samples * 1000 + spec_.freq - 1) / spec_.freq; }
  Mixer& DeviceMixer() override { return stream_->mixer; }
  int Rate() const { return spec_.freq; }
  void Run() { SDL_PauseAudioDevice(stream_->device.Id(), 0); }

  // The new device is opened before the old one closes, so that where it cannot be the game
  // goes on as it was; the mixer and its voices stay, and every buffer follows the new id.
  int MoveBetweenCues() override {
    if (spec_.samples >= longFrames_ || stayShort_) return -1;
    std::int64_t since = -1;
    int late = 0;
    bool tripped = false;
    {
      DeviceLock lock(stream_->device.Id());
      const Mixer& mixer = stream_->mixer;
      if (mixer.MillisecondsLeft() >= 0) return -1;
      since = mixer.MillisecondsSinceCueRanOut();
      late = mixer.Late().LateCount();
      tripped = mixer.Late().Tripped();
    }
    if (late != lateLogged_) log_.Line("late so far", spec_.samples, late);
    lateLogged_ = late;
    if (!tripped) return -1;
    if (const int stillGoingOut = MillisecondsStillGoingOut(since); stillGoingOut > 0) return stillGoingOut;
    SDL_AudioSpec have{};
    DeviceHandle moved(
        OpenPaused(name_ ? name_->c_str() : nullptr, spec_, longFrames_, stream_->mixer, 0, have));
    if (moved.Id() == 0) {
      std::fprintf(stderr, "The sound device stays at its period of %d frames: SDL_OpenAudioDevice: %s\n",
                   spec_.samples, SDL_GetError());
      std::fflush(stderr);
      stayShort_ = true;
      return -1;
    }
    const int from = spec_.samples;
    stream_->device = std::move(moved);  // the old device closes, its callback over
    spec_.samples = have.samples;
    StartWatching();
    Run();
    log_.Line("moved", from, late);
    return -1;
  }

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
    return std::make_unique<SdlSoundBuffer>(stream_, desc, std::move(samples));
  }

 private:
  // The device is still paused: its callbacks are counted afresh from its first.
  void StartWatching() {
    DeviceLock lock(stream_->device.Id());
    stream_->mixer.NewStream(spec_.samples);
  }

  // A stopped cue is closed on at once; one that ran out is let out (kOutputBufferMs).
  void LetLastCueOut() {
    std::int64_t since = -1;
    {
      DeviceLock lock(stream_->device.Id());
      since = stream_->mixer.MillisecondsSinceCueRanOut();
    }
    if (const int stillGoingOut = MillisecondsStillGoingOut(since); stillGoingOut > 0)
      SDL_Delay(static_cast<Uint32>(stillGoingOut));
  }

  EventLoopSound& loop_;
  std::optional<std::string> name_;  // the output device asked for; none: the default one
  SDL_AudioSpec spec_;
  int longFrames_;
  bool stayShort_ = false;  // a move failed: the device keeps its period
  int lateLogged_ = 0;
  PeriodLog log_;
  std::shared_ptr<Stream> stream_;  // the only owner; buffers hold it weakly
  CueCache cues_;                   // every cue converted to spec_ once
};

class SdlSoundRoot final : public SoundRoot {
 public:
  explicit SdlSoundRoot(EventLoopSound& loop) : loop_(loop) {}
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
    sound->Run();
    return sound;
  }

 private:
  // The device at the given rate and its starting period (StartPeriodFramesFor), running; SDL
  // converts only what the flags do not let it change, and cues are converted once, at load, to
  // the format it reports.
  std::unique_ptr<SdlSoundDevice> Open(const char* name, int rate, int allowedChanges, std::string& why) {
    auto stream = std::make_shared<Stream>(rate, loop_.CueEndedEvent(), kFreshDeviceSilenceMs);
    stream->mixer.SetDiagnostics(loop_.DiagnosticsOrNull());
    const char* driver = SDL_GetCurrentAudioDriver();
    const int frames =
        shortOnEveryDriver ? PeriodFramesAt(rate, kShortPeriodFrames) : StartPeriodFramesFor(rate, driver);
    SDL_AudioSpec have{};
    DeviceHandle device(OpenPaused(name, DeviceFormat(rate), frames, stream->mixer, allowedChanges, have));
    if (device.Id() == 0) {
      why = std::string("SDL's ") + (driver != nullptr ? driver : "unknown") +
            " audio driver: SDL_OpenAudioDevice: " + SDL_GetError();
      return nullptr;
    }
    return std::make_unique<SdlSoundDevice>(loop_, name, std::move(device), have, std::move(stream),
                                            PeriodFramesFor(have.freq, driver));
  }

  EventLoopSound& loop_;
};

}  // namespace

void StartShortOnEveryDriverForTests(bool on) { shortOnEveryDriver = on; }

std::unique_ptr<SoundRoot> CreateSdlSoundRoot(EventLoopSound& loop, std::string& why) {
  if (loop.CueEndedEvent() == static_cast<std::uint32_t>(-1)) {
    why = "SDL_RegisterEvents: no event type left for the end of a cue";
    return nullptr;
  }
  if (!StartAudioDriver(why)) return nullptr;
  return std::make_unique<SdlSoundRoot>(loop);
}

}  // namespace sound_device
