// Reads a cue file whole, lets SDL decode it from memory and converts every sample of it.
#include "platform/cue_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace platform {

namespace {

// Ties SDL's decoded buffer to a unique_ptr, so every return after the load frees it with
// SDL_FreeWAV, the call SDL requires for it.
struct WavDeleter {
  void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};
using WavSamples = std::unique_ptr<Uint8, WavDeleter>;

bool ReadWholeFile(const std::string& fileName, std::vector<char>& bytes, std::string& why) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    why = "the file cannot be opened";
    return false;
  }
  // An empty file passes here with no bytes; SDL_RWFromConstMem then refuses the zero size.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "the file cannot be read";
    return false;
  }
  return true;
}

}  // namespace

bool LoadCueFrames(const std::string& fileName, const SDL_AudioSpec& device,
                   std::vector<std::int16_t>& frames, std::string& why) {
  std::vector<char> bytes;
  if (!ReadWholeFile(fileName, bytes, why)) return false;

  // SDL reads straight from bytes without copying, so the vector must stay alive and unresized
  // until decoding is done.
  SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (memory == nullptr) {
    why = std::string("SDL_RWFromConstMem: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec source{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close memory itself, on failure too.
  if (SDL_LoadWAV_RW(memory, 1, &source, &raw, &length) == nullptr) {
    why = std::string("SDL_LoadWAV_RW: ") + SDL_GetError();
    return false;
  }
  WavSamples samples(raw);
  if (length == 0) {
    why = "the file holds no samples";
    return false;
  }

  // SDL_ConvertAudio converts in place, in one go, and keeps the tail of the sound.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, device.format,
                        device.channels, device.freq) < 0) {
    why = std::string("SDL_BuildAudioCVT: ") + SDL_GetError();
    return false;
  }
  // Conversion can grow the data, mono to stereo doubling it for instance, so the buffer needs
  // len_mult times the source length.
  std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(work.data(), samples.get(), length);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    why = std::string("SDL_ConvertAudio: ") + SDL_GetError();
    return false;
  }
  // SDL_ConvertAudio sets len_cvt, so without a conversion the source length counts.
  const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  const std::size_t frameBytes = sizeof(std::int16_t) * device.channels;
  // Drops a trailing partial frame: in stereo, 1003 bytes at 4 per frame become 1000, or 500
  // samples.
  const std::size_t whole = converted / frameBytes * frameBytes;
  frames.resize(whole / sizeof(std::int16_t));
  std::memcpy(frames.data(), work.data(), whole);
  return true;
}

}  // namespace platform
