// The device's callback hands each period to the mixer.
#include "sound_device/stream.h"

#include <cstddef>
#include <cstdint>

namespace sound_device {

namespace {

void SDLCALL FillStream(void* userdata, Uint8* stream, int len) {
  // SDL counts len in bytes, the mixer in 16-bit samples: 2048 bytes are 1024 samples, over all
  // channels.
  static_cast<Mixer*>(userdata)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

}  // namespace

void Stream::WatchFromTheStart(int periodFrames) {
  DeviceLock lock(device.Id());
  mixer.NewStream(periodFrames);
}

SDL_AudioDeviceID OpenPaused(const char* name, const SDL_AudioSpec& format, int frames, Mixer& mixer,
                             int allowedChanges, SDL_AudioSpec& have) {
  SDL_AudioSpec want = format;
  want.samples = static_cast<Uint16>(frames);
  want.callback = FillStream;
  // The device keeps this bare pointer for its callback, so the mixer must stay where it is and
  // outlive the device.
  want.userdata = &mixer;
  // The 0 asks for an output device rather than a capture one.
  return SDL_OpenAudioDevice(name, 0, &want, &have, allowedChanges);
}

}  // namespace sound_device
