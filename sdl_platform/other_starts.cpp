// The wake-up of the event loop for another start's request, and its answer.
#include "sdl_platform/other_starts.h"

namespace platform {

bool OtherStarts::Listen(std::unique_ptr<single_instance::Instance> first, std::string& why) {
  if (first == nullptr) return true;
  wakeEvent_ = SDL_RegisterEvents(1);
  if (wakeEvent_ == static_cast<Uint32>(-1)) {
    why = std::string("SDL_RegisterEvents: ") + SDL_GetError();
    return false;
  }
  const Uint32 wake = wakeEvent_;
  // Called on the listener's own thread: SDL_PushEvent is safe there, and wakes SDL's wait.
  if (!first->Listen(
          [wake] {
            SDL_Event event{};
            event.type = wake;
            (void)SDL_PushEvent(&event);
          },
          why)) {
    return false;
  }
  first_ = std::move(first);
  return true;
}

bool OtherStarts::Answer(const SDL_Event& event, const single_instance::BringForward& bringForward) {
  if (wakeEvent_ == 0 || event.type != wakeEvent_) return false;
  if (first_ != nullptr) first_->Answer(bringForward);
  return true;
}

}  // namespace platform
