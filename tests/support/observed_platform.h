// A platform that hands everything on to a real one and records what the program did through it:
// the cues it started, the keys it was given while a waited cue sounded or while it idled, the
// sound devices lost, the closes and the messages. The program's own wiring (Form1) runs on it
// unchanged, so a test sees the shell's own handling of every event.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace support {

class ObservedBuffer;

class ObservedPlatform : public platform::Platform {
 public:
  using Clock = std::chrono::steady_clock;

  // With showMessages false a message is only recorded, not shown.
  explicit ObservedPlatform(platform::Platform& real, bool showMessages = true)
      : real_(real), showMessages_(showMessages) {}

  std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowSpec& spec,
                                                     std::string& why) override {
    return real_.CreateMainWindow(spec, why);
  }
  std::unique_ptr<platform::SoundRoot> CreateSoundRoot(std::string& why) override;
  void ShowMessage(const std::string& title, const std::string& text, const std::string& detail) override;
  // The game calls this only while it waits for a cue, WaitForInput only while it idles.
  bool ProcessEvents(platform::EventSink& sink, std::string& why) override;
  bool WaitForInput(platform::EventSink& sink, std::string& why) override;

  // Whether the cue started last still sounds.
  bool CueSounding();

  std::vector<std::string> cuesStarted;          // each cue as its Play succeeded
  std::vector<Clock::time_point> cueStartTimes;  // when each Play returned
  std::vector<std::string> messages;             // "title: text"
  int keys = 0;
  int keysWhileWaiting = 0;  // handed over while a waited cue sounded
  int devicesLost = 0;
  int closes = 0;
  std::uintptr_t lowestKeyFrame = UINTPTR_MAX;  // stack addresses at which keys were handled
  std::uintptr_t highestKeyFrame = 0;
  std::atomic<bool> waitingForCue{false};  // between a waited cue's first event wait and idling

 private:
  friend class ObservedBuffer;
  friend class CountingSink;

  platform::Platform& real_;
  bool showMessages_;
  ObservedBuffer* lastStarted_ = nullptr;
};

}  // namespace support
