// The cues one device has played, kept converted to its format, so that a cue played again costs
// neither SDL's decoder nor its converter.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "sound_device/cue_decode.h"

namespace sound_device {

// Each cue is kept with the identity of the file it came from (device, inode, size and
// modification time).
class ConvertedCues {
 public:
  // device: the format every cue is converted to.
  explicit ConvertedCues(const SDL_AudioSpec& device);
  ~ConvertedCues();
  ConvertedCues(const ConvertedCues&) = delete;
  ConvertedCues& operator=(const ConvertedCues&) = delete;

  // Opens and checks the file called fileName on every call, as LoadCueSamples does, so a cue that
  // went missing, became unreadable or is no longer a regular file is refused with the same
  // reason at the moment it is played. Only while the file is the one converted last are its
  // samples taken from here; a changed file is read and decoded again. Null with the reason.
  [[nodiscard]] std::shared_ptr<const CueSamples> Load(const std::string& fileName, std::string& why);

 private:
  struct Entry;
  SDL_AudioSpec device_;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace sound_device
