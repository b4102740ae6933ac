// The close on a thread of its own.
#include "sound_device/bounded_close.h"

#include <atomic>
#include <vector>

namespace sound_device {

namespace {

std::atomic<bool> leftClosing{false};

struct Closing {
  SDL_AudioDeviceID device;
  SDL_sem* done;
};

int SDLCALL CloseOnItsOwn(void* data) {
  auto* closing = static_cast<Closing*>(data);
  SDL_CloseAudioDevice(closing->device);
  SDL_SemPost(closing->done);
  return 0;
}

}  // namespace

bool CloseWithin(SDL_AudioDeviceID device, int boundMs) {
  auto* closing = new Closing{device, SDL_CreateSemaphore(0)};
  SDL_Thread* thread =
      closing->done != nullptr ? SDL_CreateThread(CloseOnItsOwn, "audio close", closing) : nullptr;
  if (thread == nullptr) {  // no thread to spare: the close as SDL makes it
    SDL_CloseAudioDevice(device);
    if (closing->done != nullptr) SDL_DestroySemaphore(closing->done);
    delete closing;
    return true;
  }
  if (SDL_SemWaitTimeout(closing->done, static_cast<Uint32>(boundMs)) == 0) {
    SDL_WaitThread(thread, nullptr);
    SDL_DestroySemaphore(closing->done);
    delete closing;
    return true;
  }
  // The thread still needs what it was handed, which is kept, never freed: the process ends first.
  static auto* const left = new std::vector<Closing*>;
  left->push_back(closing);
  leftClosing = true;
  SDL_DetachThread(thread);
  return false;
}

bool AudioLeftClosing() { return leftClosing; }

}  // namespace sound_device
