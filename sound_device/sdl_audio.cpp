// SDL's audio subsystem as the sound root of the platform layer: it opens each device at the
// server's rate and at the period the driver starts at (adaptive_period.h).
#include "sound_device/sdl_audio.h"

#include <utility>

#include "sound_device/audio_driver.h"
#include "sound_device/bounded_close.h"
#include "sound_device/device_format.h"
#include "sound_device/device_rate.h"
#include "sound_device/event_loop_sound.h"
#include "sound_device/sdl_device.h"
#include "sound_device/stream.h"

namespace sound_device {

// This file implements a part of the platform's interface, in its own words.
using namespace platform;

namespace {

class SdlSoundRoot final : public SoundRoot {
 public:
  explicit SdlSoundRoot(EventLoopSound& loop) : loop_(loop) {}
  // A device left closing would make SDL's shutdown wait for it after all.
  ~SdlSoundRoot() override {
    if (!AudioLeftClosing()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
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
  // The device at the given rate and its starting period (StartPeriodFramesFor), paused; SDL
  // converts only what the flags do not let it change, and cues are converted once, at load, to
  // the format it reports.
  std::unique_ptr<SdlSoundDevice> Open(const char* name, int rate, int allowedChanges, std::string& why) {
    DeviceProbe* probe = loop_.ProbeOrNull();
    auto stream = std::make_shared<Stream>(rate, loop_.CueEndedEvent(), kFreshDeviceSilenceMs);
    stream->mixer.SetProbe(probe);
    const char* driver = SDL_GetCurrentAudioDriver();
    const int frames =
        StartPeriodFramesFor(rate, driver, probe != nullptr && probe->StartsShortOnEveryDriver());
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

std::unique_ptr<SoundRoot> CreateSdlSoundRoot(EventLoopSound& loop, std::string& why) {
  if (loop.CueEndedEvent() == static_cast<std::uint32_t>(-1)) {
    why = "SDL_RegisterEvents: no event type left for the end of a cue";
    return nullptr;
  }
  if (!StartAudioDriver(why)) return nullptr;
  return std::make_unique<SdlSoundRoot>(loop);
}

}  // namespace sound_device
