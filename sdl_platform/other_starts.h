// Other starts of the game, answered from the event loop: the first start's hold on the game's
// name (single_instance/) wakes the loop with an event of its own, and each request to come
// forward brings the window to the front.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "single_instance/single_instance.h"

namespace platform {

class OtherStarts {
 public:
  OtherStarts() = default;
  ~OtherStarts() { Stop(); }
  OtherStarts(const OtherStarts&) = delete;
  OtherStarts& operator=(const OtherStarts&) = delete;

  // Answers other starts from now on; false with the reason when it cannot listen.
  [[nodiscard]] bool Listen(std::unique_ptr<single_instance::Instance> first, std::string& why);
  // True when the event was a request's wake-up: every waiting request is answered then.
  bool Answer(const SDL_Event& event, const single_instance::BringForward& bringForward);
  // Lets go of the name: a game that is ending (reporting a failure, or quitting) no longer
  // answers, so a new start runs.
  void Stop() { first_.reset(); }

 private:
  std::unique_ptr<single_instance::Instance> first_;
  Uint32 wakeEvent_ = 0;
};

}  // namespace platform
