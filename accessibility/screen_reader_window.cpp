#include "accessibility/screen_reader_window.h"

#include <atk-bridge.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "accessibility/atk_tree.h"
#include "accessibility/bus_probe.h"
#include "accessibility/glib_owned.h"

namespace accessibility {

namespace {

// A bus that takes longer than this to answer is taken for none.
constexpr std::chrono::milliseconds kProbeLimit{2000};
// How long the end of the game waits for the bus to be left, at most.
constexpr std::chrono::milliseconds kLeaveLimit{300};

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

struct ScreenReaderWindow::Shared {
  std::string name;
  std::string sessionAddress;
  bool busGiven = false;  // AT_SPI_BUS_ADDRESS names the accessibility bus itself

  std::mutex lock;
  std::condition_variable changed;
  bool focused = false;       // the window's, as last told
  bool ending = false;        // the game is ending: leave the bus, or never join it
  bool ended = false;         // the thread is done with GLib, ATK and the bus
  GMainLoop* loop = nullptr;  // the thread's, while it runs
  AtkTree* tree = nullptr;    // used on the thread alone

  // Runs job on the thread, from its loop; nothing when the loop is not running. GLib's default
  // context is the thread's: an idle source, unlike g_main_context_invoke, never runs on the
  // caller's thread instead.
  static void Post(const std::shared_ptr<Shared>& self, void (*job)(Shared&)) {
    struct Task {
      std::shared_ptr<Shared> shared;
      void (*job)(Shared&);
    };
    OwnedSource idle(g_idle_source_new());
    g_source_set_callback(
        idle.get(),
        [](gpointer data) -> gboolean {
          auto* task = static_cast<Task*>(data);
          task->job(*task->shared);
          return G_SOURCE_REMOVE;
        },
        new Task{self, job}, [](gpointer data) { delete static_cast<Task*>(data); });
    g_source_attach(idle.get(), nullptr);
  }

  static void SyncFocus(Shared& shared) {
    bool focused;
    {
      std::lock_guard<std::mutex> held(shared.lock);
      focused = shared.focused;
    }
    if (shared.tree != nullptr) shared.tree->SetFocused(focused);
  }

  static void Quit(Shared& shared) {
    std::lock_guard<std::mutex> held(shared.lock);
    if (shared.loop != nullptr) g_main_loop_quit(shared.loop);
  }

  // The thread: finds the bus, joins it with the tree, answers it until the game ends.
  static void Run(std::shared_ptr<Shared> self) {
    Shared& shared = *self;
    if (shared.busGiven || AccessibilityBusRuns(shared.sessionAddress, kProbeLimit)) Serve(self);
    std::lock_guard<std::mutex> held(shared.lock);
    shared.ended = true;
    shared.changed.notify_all();
  }

  static void Serve(const std::shared_ptr<Shared>& self) {
    // ATK's root, the bridge and GLib's default context are the process's own: a window made
    // after one whose thread is still leaving the bus waits its turn.
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> turn(oneAtATime);
    Shared& shared = *self;
    bool focused;
    {
      std::lock_guard<std::mutex> held(shared.lock);
      if (shared.ending) return;
      focused = shared.focused;
    }
    AtkTree tree(shared.name, focused);
    shared.tree = &tree;
    // Reads the bus's address and registers the tree's root as an application on it.
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
      shared.tree = nullptr;
      return;
    }
    OwnedLoop loop(g_main_loop_new(nullptr, FALSE));
    {
      std::lock_guard<std::mutex> held(shared.lock);
      shared.loop = loop.get();
      // What changed while the tree was being made, and an end asked for meanwhile, are
      // handled from the loop, like everything after them.
      Post(self, SyncFocus);
      if (shared.ending) Post(self, Quit);
    }
    g_main_loop_run(loop.get());
    {
      std::lock_guard<std::mutex> held(shared.lock);
      shared.loop = nullptr;
    }
    atk_bridge_adaptor_cleanup();
    shared.tree = nullptr;
  }
};

ScreenReaderWindow::ScreenReaderWindow(const std::string& name) {
  // The toolkits' own way of keeping a program off the bus.
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off != nullptr && std::strcmp(off, "1") == 0) return;
  auto shared = std::make_shared<Shared>();
  shared->name = name;
  shared->busGiven = Set("AT_SPI_BUS_ADDRESS");
  // Read here: the environment is read on the game's own thread only.
  shared->sessionAddress =
      SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (!shared->busGiven && shared->sessionAddress.empty()) return;
  shared_ = shared;
  std::thread(Shared::Run, std::move(shared)).detach();
}

ScreenReaderWindow::~ScreenReaderWindow() {
  if (!shared_) return;
  std::unique_lock<std::mutex> held(shared_->lock);
  shared_->ending = true;
  if (shared_->loop != nullptr) Shared::Post(shared_, Shared::Quit);
  // Past the bound the thread is left to end with the process: it holds its own share.
  shared_->changed.wait_for(held, kLeaveLimit, [this] { return shared_->ended; });
}

void ScreenReaderWindow::Focused(bool focused) {
  if (!shared_) return;
  std::lock_guard<std::mutex> held(shared_->lock);
  if (shared_->focused == focused) return;
  shared_->focused = focused;
  if (shared_->loop != nullptr) Shared::Post(shared_, Shared::SyncFocus);
}

}  // namespace accessibility
