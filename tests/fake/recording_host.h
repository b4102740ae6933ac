// A host for the rules of play alone: records every cue asked for and ends by throwing.
#pragma once

#include <string>
#include <vector>

#include "game/host.h"

namespace fake {

struct Stopped {};

struct Asked {
  std::string cue;
  bool wait;
  bool operator==(const Asked&) const = default;
};

class RecordingHost final : public game::Host {
 public:
  void PlayCue(const std::string& name, std::int32_t pan, bool wait) override {
    asked.push_back({name, wait});
    pans.push_back(pan);
  }
  void StopCue() override { ++stops; }
  bool Playing() const override { return busy; }
  [[noreturn]] void StopProgram() override { throw Stopped{}; }

  std::vector<Asked> asked;
  std::vector<std::int32_t> pans;
  int stops = 0;
  bool busy = false;  // as if a waited cue were sounding
};

}  // namespace fake
