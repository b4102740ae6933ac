// The sound device and cue playback: one cue at a time, each new cue cutting off the last.
#pragma once

#include <cstdint>
#include <memory>

#include "core/cue_catalogue.h"
#include "platform/platform.h"

namespace audio {

class Sound {
 public:
  // events is whoever handles the window's events while a cue is awaited.
  Sound(platform::Platform& platform, platform::EventSink& events);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Starts the sound device for the given window. When it cannot be started the program ends
  // with "Sound driver error.".
  void InitSound(platform::Window& form);

  // Plays one cue, cutting off the one before; with wait, returns once it has stopped sounding,
  // handling the window's events meanwhile. Any failure ends the program.
  void PlayCue(const core::CueName& name, std::int32_t pan, bool wait);

  // Stops the current cue.
  void StopCue();

  // True for the whole of every PlayCue call.
  bool Playing() const { return playing_; }

 private:
  platform::Platform& platform_;
  platform::EventSink& events_;
  bool playing_ = false;
  // Declared in the order they are acquired, so that they are released in reverse.
  std::unique_ptr<platform::SoundRoot> SoundRoot;
  std::unique_ptr<platform::SoundDevice> SoundDevice;
  platform::BufferDesc BufferDesc;
  std::unique_ptr<platform::SoundBuffer> CueBuffer;
  core::CueName cueName_;  // the name CueBuffer was loaded from, for reports
};

}  // namespace audio
