// Turns a cue file into samples the mixer can play: read it safely, check its chunks, decode it
// with SDL from memory and convert every sample to the device's format.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sound_device {

// A cue's samples as the mixer plays them: 16-bit at the device's rate, interleaved. A mono cue
// keeps its one channel, which the mixer plays to both sides: half the room of a stereo copy.
struct CueSamples {
  std::vector<std::int16_t> samples;
  std::size_t channels = 0;  // 1, or the device's
  std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
  bool operator==(const CueSamples&) const = default;
};

// Decodes the bytes of a WAV file and converts them to the device's format, which must be
// 16-bit. samples gets the cue's samples, at least one frame; false with the reason, in
// words for the player, when the bytes are not a cue that can be played.
[[nodiscard]] bool DecodeCue(std::vector<std::uint8_t> bytes, const SDL_AudioSpec& device,
                             CueSamples& samples, std::string& why);

// Reads the WAV file called fileName from the working directory and decodes it as DecodeCue.
[[nodiscard]] bool LoadCueSamples(const std::string& fileName, const SDL_AudioSpec& device,
                                  CueSamples& samples, std::string& why);

// The cues one device has played, converted to its format, each kept with the identity of the
// file it came from (device, inode, size and modification time), so that a cue played again
// costs neither SDL's decoder nor its converter.
class CueCache {
 public:
  explicit CueCache(const SDL_AudioSpec& device);
  ~CueCache();
  CueCache(const CueCache&) = delete;
  CueCache& operator=(const CueCache&) = delete;

  // Opens and checks the file called fileName on every call, as LoadCueSamples does, so a cue that
  // went missing, became unreadable or is no longer a regular file is refused with the same
  // reason at the moment it is played. Only while the file is the one converted last are its
  // samples taken from the cache; a changed file is read and decoded again. Null with the reason.
  [[nodiscard]] std::shared_ptr<const CueSamples> Load(const std::string& fileName, std::string& why);

 private:
  struct Entry;
  SDL_AudioSpec device_;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace sound_device
