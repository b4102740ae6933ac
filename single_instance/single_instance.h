// One game per player. The first start claims the game's name on the desktop; a start that finds
// the name taken asks the running game to come to the front, handing on the activation token its
// launcher gave it, and ends. Without a session bus every start is a first one, as before.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace single_instance {

// Asked by another start to come forward; `token` is that start's activation token (the
// launcher's XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), empty when it had none.
using BringForward = std::function<void(const std::string& token)>;

class Instance;

struct Claim {
  bool anotherRuns = false;           // the running game was asked to come forward: this start ends
  std::unique_ptr<Instance> holding;  // the first start's hold on the name; null when none is held
};

// appId names the game on the desktop (its bus name); caption is its window's title.
Claim ClaimGame(const std::string& appId, const std::string& caption);

class Instance {
 public:
  ~Instance();  // the name goes with it
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // From a thread of its own, calls `wake` once a request may be waiting, and again only after
  // Answer has run. False with the reason when the thread cannot start. Where requests need no
  // answering by the game (Windows: the other start brings the window forward itself), it
  // starts nothing and returns true.
  [[nodiscard]] bool Listen(std::function<void()> wake, std::string& why);
  // Answers every request waiting, without ever waiting itself: calls bringForward once per
  // request to come forward. Runs on the thread of the game's event loop.
  void Answer(const BringForward& bringForward);

  struct Impl;
  explicit Instance(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace single_instance
