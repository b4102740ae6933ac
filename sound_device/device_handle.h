// One opened SDL output device, closed with the object, and the lock that holds its callback off.
#pragma once

#include <SDL.h>

#include <utility>

#include "sound_device/bounded_close.h"

namespace sound_device {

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
  // Paused first, so that its callback never runs again, then closed within the bound; false
  // when the close was left waiting on the sound server (bounded_close.h).
  bool CloseWithin(int boundMs) {
    const SDL_AudioDeviceID id = std::exchange(id_, 0);
    if (id == 0) return true;
    SDL_PauseAudioDevice(id, 1);
    return sound_device::CloseWithin(id, boundMs);
  }

 private:
  void Close() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
    id_ = 0;
  }
  SDL_AudioDeviceID id_ = 0;
};

// While it lives, the device's callback does not run.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace sound_device
