// Decoding a checked cue: SDL reads the tidy copy of it (cues/tidy_wave.h) from memory under its
// strictest WAV settings, and SDL_ConvertAudio converts it in one go, which keeps the tail of the
// sound (a stream flush would drop it).
#include "sound_device/cue_decode.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/refuse.h"
#include "cues/cue_read.h"
#include "cues/riff_wave.h"
#include "cues/tidy_wave.h"

namespace sound_device {

namespace {

struct WavDeleter {
  void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};
using WavSamples = std::unique_ptr<Uint8, WavDeleter>;

using core::Refuse;

// At override priority, so that nothing in the environment can loosen them.
bool SetStrictWaveHints(std::string& why) {
  static const char* const kHints[][2] = {
      {SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force"},  // never search past the RIFF chunk
      {SDL_HINT_WAVE_TRUNCATION, "verystrict"},  // a cut-short file is an error
      // A fact chunk can neither shorten the sound nor refuse it: it means nothing for PCM
      // and float, and "strict" would refuse the many float files written without one.
      {SDL_HINT_WAVE_FACT_CHUNK, "ignore"},
  };
  for (const auto& hint : kHints) {
    if (SDL_SetHintWithPriority(hint[0], hint[1], SDL_HINT_OVERRIDE) != SDL_TRUE)
      return Refuse(std::string("SDL_SetHintWithPriority(") + hint[0] + "): " + SDL_GetError(), why);
  }
  return true;
}

// A cue already in 16-bit samples at the device's rate, mono or with the device's channels, is
// kept as it is: exact, and with no room for SDL's float intermediate, four times the cue's size.
bool CopyAsItIs(const Uint8* decoded, Uint32 length, const SDL_AudioSpec& source, const SDL_AudioSpec& device,
                CueSamples& samples) {
  if (source.format != AUDIO_S16SYS || source.freq != device.freq ||
      (source.channels != 1 && source.channels != device.channels))
    return false;
  samples.channels = source.channels;
  samples.samples.resize(length / sizeof(std::int16_t));
  std::memcpy(samples.samples.data(), decoded, samples.samples.size() * sizeof(std::int16_t));
  return true;
}

// Gives back the whole pages of [from, from + bytes), whose contents are no longer needed: what a
// conversion wrote past its result (the float intermediate) need not stay resident while the
// result is copied out. Elsewhere than on Linux it stays until the room is freed.
void Discard(Uint8* from, std::size_t bytes) {
#ifdef __linux__
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t begin = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)from;
  (void)bytes;
#endif
}

// Frees SDL's decoded samples as soon as they are copied into the room for converting them.
bool Convert(WavSamples& decoded, Uint32 length, const SDL_AudioSpec& source, const SDL_AudioSpec& device,
             CueSamples& samples, std::string& why) {
  if (CopyAsItIs(decoded.get(), length, source, device, samples)) return true;
  // A mono cue stays mono: the samples of SDL's conversion to stereo, in half the room for its
  // float intermediate, which for a long cue (the welcome) is the most memory the game ever holds.
  SDL_AudioSpec target = device;
  if (source.channels == 1) target.channels = 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, target.format, target.channels,
                        target.freq) < 0)
    return Refuse(std::string("SDL cannot convert it: ") + SDL_GetError(), why);
  const std::uint64_t workBytes =
      static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(cvt.len_mult);
  if (workBytes > INT_MAX) return Refuse("it is too long to convert", why);  // SDL counts in int
  // Left unfilled: SDL's room is its worst case, well beyond what most conversions write, and
  // pages nothing writes are never made resident.
  std::unique_ptr<Uint8[]> work;
  try {
    work = std::make_unique_for_overwrite<Uint8[]>(static_cast<std::size_t>(workBytes));
  } catch (const std::bad_alloc&) {
    return Refuse("there is not enough memory to convert it (" + cues::Megabytes(workBytes) + ")", why);
  }
  std::memcpy(work.get(), decoded.get(), length);
  decoded.reset();
  cvt.buf = work.get();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
    return Refuse(std::string("SDL cannot convert it: ") + SDL_GetError(), why);
  const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  const std::size_t frameBytes = sizeof(std::int16_t) * target.channels;
  const std::size_t whole = converted / frameBytes * frameBytes;
  if (whole == 0) return Refuse("it holds no sound once converted", why);
  Discard(work.get() + whole, static_cast<std::size_t>(workBytes) - whole);
  samples.channels = target.channels;
  samples.samples.resize(whole / sizeof(std::int16_t));
  std::memcpy(samples.samples.data(), work.get(), whole);
  return true;
}

// What SDL made of a file's bytes, before conversion.
struct DecodedWave {
  SDL_AudioSpec source{};
  WavSamples samples;
  Uint32 length = 0;
};

// Rewrites bytes into a tidy file on the way, so that SDL never sees an untidy header.
bool Decode(std::vector<std::uint8_t>& bytes, const SDL_AudioSpec& device, DecodedWave& wave,
            std::string& why) {
  if (device.format != AUDIO_S16SYS || device.channels == 0)
    return Refuse("the sound device does not take 16-bit samples", why);
  cues::WaveLayout layout;
  if (!cues::CheckWave(bytes.data(), bytes.size(), layout, why)) return false;
  if (!SetStrictWaveHints(why)) return false;

  const cues::TidySpan tidy = cues::MakeTidy(bytes, layout);
  // The size fits an int: CheckWave holds it to the cue limit.
  SDL_RWops* memory = SDL_RWFromConstMem(bytes.data() + tidy.offset, static_cast<int>(tidy.bytes));
  if (memory == nullptr) return Refuse(std::string("SDL_RWFromConstMem: ") + SDL_GetError(), why);
  Uint8* raw = nullptr;
  if (SDL_LoadWAV_RW(memory, 1, &wave.source, &raw, &wave.length) == nullptr)
    return Refuse(std::string("SDL cannot decode it: ") + SDL_GetError(), why);
  wave.samples.reset(raw);

  // SDL must have read the sound the chunks describe; 24-bit samples come widened to 32.
  const SDL_AudioSpec& source = wave.source;
  const std::uint64_t sourceFrameBytes =
      static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(source.format) / 8) * source.channels;
  if (wave.samples == nullptr || source.channels != layout.channels ||
      static_cast<std::uint32_t>(source.freq) != layout.rate || sourceFrameBytes == 0 ||
      wave.length % sourceFrameBytes != 0 || wave.length / sourceFrameBytes != layout.Frames())
    return Refuse("SDL decoded it differently from what its chunks describe", why);
  return true;
}

bool ConvertWave(DecodedWave& wave, const SDL_AudioSpec& device, CueSamples& samples, std::string& why) {
  if (!Convert(wave.samples, wave.length, wave.source, device, samples, why)) {
    samples = {};
    return false;
  }
  return true;
}

}  // namespace

bool DecodeCue(std::vector<std::uint8_t> bytes, const SDL_AudioSpec& device, CueSamples& samples,
               std::string& why) {
  samples = {};
  DecodedWave wave;
  return Decode(bytes, device, wave, why) && ConvertWave(wave, device, samples, why);
}

bool LoadOpenedCue(cues::OpenCueFile& file, const SDL_AudioSpec& device, CueSamples& samples,
                   std::string& why) {
  samples = {};
  std::vector<std::uint8_t> bytes;
  DecodedWave wave;
  if (!file.Read(bytes, why) || !Decode(bytes, device, wave, why)) return false;
  std::vector<std::uint8_t>().swap(bytes);  // SDL has its own copy: free the file before converting
  return ConvertWave(wave, device, samples, why);
}

bool LoadCueSamples(const std::string& fileName, const SDL_AudioSpec& device, CueSamples& samples,
                    std::string& why) {
  samples = {};
  cues::OpenCueFile file;
  return file.Open(fileName, why) && LoadOpenedCue(file, device, samples, why);
}

void KeepConversionMemoryReturnable() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace sound_device
