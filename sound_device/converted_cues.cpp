// A cue is converted again only when its file changed.
#include "sound_device/converted_cues.h"

#include "cues/cue_read.h"

namespace sound_device {

struct ConvertedCues::Entry {
  cues::FileIdentity identity;
  std::shared_ptr<const CueSamples> samples;
};

ConvertedCues::ConvertedCues(const SDL_AudioSpec& device) : device_(device) {
  KeepConversionMemoryReturnable();  // before the first cue is converted
}

ConvertedCues::~ConvertedCues() = default;

std::shared_ptr<const CueSamples> ConvertedCues::Load(const std::string& fileName, std::string& why) {
  cues::OpenCueFile file;
  if (!file.Open(fileName, why)) return nullptr;
  auto& entry = entries_[fileName];
  if (entry && entry->identity == file.Identity()) return entry->samples;
  entry.reset();  // the file changed: its old samples go as soon as no buffer plays them
  auto samples = std::make_shared<CueSamples>();
  if (!LoadOpenedCue(file, device_, *samples, why)) return nullptr;
  entry = std::make_unique<Entry>(Entry{file.Identity(), samples});
  return samples;
}

}  // namespace sound_device
