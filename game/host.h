// What the rules of play need from the program around them: cues and the end of the program.
#pragma once

#include <cstdint>
#include <string>

namespace game {

class Host {
 public:
  // Plays a cue, cutting off the one before; with wait, returns when it has ended.
  virtual void PlayCue(const std::string& name, std::int32_t pan, bool wait) = 0;
  virtual void StopCue() = 0;
  // True while a PlayCue call is in progress.
  virtual bool Playing() const = 0;
  // Ends the program at once; never returns into the caller.
  [[noreturn]] virtual void StopProgram() = 0;

 protected:
  ~Host() = default;
};

}  // namespace game
