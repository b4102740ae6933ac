// A platform for tests: a virtual clock in milliseconds, cues that each last a set time, and
// key presses scripted at set moments, delivered while the game idles or waits for a cue.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

using Millis = std::int64_t;

// Thrown when the game waits for a key and the script has none left: the game sits idle.
struct ScriptEnded {};

// One cue as the player heard it.
struct Heard {
  std::string cue;
  Millis start = 0;
  Millis end = -1;     // -1 while it still sounds
  bool whole = false;  // played to its end, rather than cut off or stopped
};

// The operations a test can make fail.
enum class Failing {
  kCreateWindow,
  kShowWindow,
  kWindowHandle,
  kSoundRoot,
  kSoundDevice,
  kCooperativeLevel,
  kVolume,
  kPan,
  kPlay,
  kStatus,
  kStop,
  kEvents,
};

struct Press {
  Millis at;
  core::KeyCode key;
};

class FakePlatform final : public platform::Platform {
 public:
  static constexpr Millis kDefaultCueMillis = 1000;

  // Script.
  void SetCueLength(const std::string& cue, Millis length) { lengths_[cue] = length; }
  void RemoveCue(const std::string& cue) { missing_.insert(cue); }
  void PressAt(Millis at, core::KeyCode key);
  // Keys pressed one by one whenever the game sits idle waiting for the player, at once.
  void PressWhenIdle(std::initializer_list<core::KeyCode> keys);
  void CloseAt(Millis at);
  void LoseDeviceAt(Millis at);
  // Makes an operation fail; for cue operations, only on the named cue ("" for every cue).
  void Fail(Failing operation, const std::string& cue = "") { failing_[operation] = cue; }

  // What happened.
  Millis Now() const { return now_; }
  const std::vector<Heard>& Timeline() const { return timeline_; }
  std::vector<std::string> CuesHeard() const;
  const std::vector<std::string>& Messages() const { return messages_; }
  const std::vector<std::string>& Details() const { return details_; }
  bool WindowCreated() const { return windowCreated_; }
  bool WindowShown() const { return windowShown_; }
  bool WindowAlive() const { return windowAlive_; }
  bool DeviceOpen() const { return deviceOpen_; }
  int EventWaits() const { return eventWaits_; }
  int KeysDelivered() const { return keysDelivered_; }

  // platform::Platform
  std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowSpec& spec,
                                                     std::string& why) override;
  std::unique_ptr<platform::SoundRoot> CreateSoundRoot(std::string& why) override;
  void ShowMessage(const std::string& title, const std::string& text, const std::string& detail) override;
  bool ProcessEvents(platform::EventSink& sink, std::string& why) override;
  bool WaitForInput(platform::EventSink& sink, std::string& why) override;

  const platform::WindowSpec& WindowSpecUsed() const { return windowSpec_; }

  // For the fake's own objects.
  bool Fails(Failing operation, const std::string& cue = "") const;
  Millis LengthOf(const std::string& cue) const;
  bool Exists(const std::string& cue) const { return missing_.count(cue) == 0; }
  // The sounding cue, as an index into the timeline, or -1.
  int Sounding() const { return sounding_; }
  Millis SoundingEnd() const { return soundingEnd_; }
  int StartCue(const std::string& cue);
  void EndCue(int heard, bool whole);
  void SetWindowShown() { windowShown_ = true; }
  void SetWindowAlive(bool alive) { windowAlive_ = alive; }
  void SetDeviceOpen(bool open) { deviceOpen_ = open; }

 private:
  enum class Kind { kKey, kClose, kDeviceLost };
  struct Scheduled {
    Millis at;
    Kind kind;
    core::KeyCode key;
  };
  void Schedule(Scheduled event);

  Millis now_ = 0;
  std::map<std::string, Millis> lengths_;
  std::set<std::string> missing_;
  std::map<Failing, std::string> failing_;
  std::deque<Scheduled> script_;  // in time order
  std::deque<core::KeyCode> idleKeys_;
  std::vector<Heard> timeline_;
  std::vector<std::string> messages_;
  std::vector<std::string> details_;
  platform::WindowSpec windowSpec_;
  int sounding_ = -1;
  Millis soundingEnd_ = 0;
  bool windowCreated_ = false;
  bool windowShown_ = false;
  bool windowAlive_ = false;
  bool deviceOpen_ = false;
  int eventWaits_ = 0;
  int keysDelivered_ = 0;
};

}  // namespace fake
