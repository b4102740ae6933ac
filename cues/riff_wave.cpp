// The RIFF walk and the format checks behind CheckWave. Every offset is 64-bit, so that no
// declared size near 2^32 can wrap round, on 32-bit Windows either; and every size a chunk
// declares is held to what the file really has before anything is read at it.
#include "cues/riff_wave.h"

#include <cstdio>

#include "core/refuse.h"
#include "cues/cue_limits.h"

namespace cues {

namespace {

constexpr std::uint16_t kTagPcm = 0x0001;
constexpr std::uint16_t kTagFloat = 0x0003;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint64_t kPlainFormatBytes = 16;
constexpr std::uint64_t kExtensibleFormatBytes = 40;
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kRf64Placeholder = 0xFFFFFFFF;
// The bytes after the two-byte tag that every standard extensible sub-format GUID shares.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The ways out that a refusal offers, each a command that mends such a file.
constexpr const char* kResave = "re-save it, for example with `sox in.wav out.wav`";
constexpr const char* kResave16 = "re-save it as 16-bit, for example with `sox in.wav -b 16 out.wav`";
constexpr const char* kDecodeWithSox =
    "convert it, for example with `sox in.wav -e signed-integer -b 16 out.wav`";
constexpr const char* kDecodeWithFfmpeg =
    "convert it, for example with `ffmpeg -i in.wav -c:a pcm_s16le out.wav`";
constexpr const char* kWanted =
    "cues must be uncompressed PCM WAV files (8, 16, 24 or 32-bit "
    "integer, or 32-bit float)";

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
bool IdIs(const std::uint8_t* p, const char* id) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}
// A chunk identifier is four printable ASCII characters; anything else is not a chunk header.
bool LooksLikeId(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return true;
}
std::string IdText(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

std::string Thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

using core::Refuse;

// The encodings sox can decode name its command; for the others, ffmpeg's.
const char* CompressionName(std::uint16_t tag, const char*& fix) {
  fix = kDecodeWithSox;
  switch (tag) {
    case 0x0002: return "Microsoft ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    default: break;
  }
  fix = kDecodeWithFfmpeg;
  switch (tag) {
    case 0x0050: return "MPEG";
    case 0x0055: return "MP3";
    default: return nullptr;
  }
}

// Reads the format chunk's body, which lies whole inside the file, into layout.
bool CheckFormat(const std::uint8_t* body, std::uint64_t bytes, WaveLayout& layout, std::string& why) {
  if (bytes < kPlainFormatBytes)
    return Refuse("the file is damaged: its format chunk is cut short (" + std::to_string(bytes) +
                      " bytes, at least " + std::to_string(kPlainFormatBytes) + " needed)",
                  why);
  std::uint16_t tag = Le16(body);
  const std::uint16_t channels = Le16(body + 2);
  const std::uint32_t rate = Le32(body + 4);
  const std::uint16_t blockAlign = Le16(body + 12);
  const std::uint16_t bits = Le16(body + 14);

  if (tag == kTagExtensible) {
    if (bytes < kExtensibleFormatBytes || Le16(body + 16) < kExtensibleFormatBytes - 18)
      return Refuse("the file is damaged: its extensible format chunk is cut short (" +
                        std::to_string(bytes) + " bytes, " + std::to_string(kExtensibleFormatBytes) +
                        " needed)",
                    why);
    const std::uint8_t* guid = body + 24;
    bool standard = true;
    for (int i = 0; i < 14; ++i) standard = standard && guid[2 + i] == kGuidTail[i];
    if (!standard)
      return Refuse(std::string("its extensible format names an unknown encoding; ") + kWanted + ": " +
                        kDecodeWithFfmpeg,
                    why);
    tag = Le16(guid);
  }
  if (tag != kTagPcm && tag != kTagFloat) {
    const char* fix = nullptr;
    if (const char* name = CompressionName(tag, fix))
      return Refuse(std::string("it is compressed (") + name + "); " + kWanted + ": " + fix, why);
    return Refuse("its sample format " + Hex4(tag) + " is unknown; " + kWanted + ": " + fix, why);
  }
  if (channels == 0) return Refuse("the file is damaged: its format chunk says it has 0 channels", why);
  if (channels > kMaxCueChannels)
    return Refuse("it has " + std::to_string(channels) + " channels; cues may have 1 to " +
                      std::to_string(kMaxCueChannels) +
                      ": mix it down, for example with `sox in.wav -c 2 out.wav`",
                  why);
  if (rate < kMinCueRate)
    return Refuse("the file is damaged: its format chunk says its sample rate is 0 Hz", why);
  if (rate > kMaxCueRate)
    return Refuse("its sample rate is " + Thousands(rate) + " Hz; cues may be at most " +
                      Thousands(kMaxCueRate) +
                      " Hz: resample it, for example with "
                      "`sox in.wav -r 48000 out.wav`",
                  why);
  const bool bitsOk = tag == kTagFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk)
    return Refuse("it has " + std::to_string(bits) + "-bit " + (tag == kTagFloat ? "float" : "integer") +
                      " samples; " + kWanted + ": " + kResave16,
                  why);
  const unsigned expectedAlign = channels * (bits / 8u);
  if (blockAlign != expectedAlign)
    return Refuse("the file is damaged: its format chunk contradicts itself: " + std::to_string(channels) +
                      (channels == 1 ? " channel of " : " channels of ") + std::to_string(bits) +
                      " bits make " + std::to_string(expectedAlign) + "-byte frames, but it says " +
                      std::to_string(blockAlign),
                  why);
  layout.isFloat = tag == kTagFloat;
  layout.channels = channels;
  layout.rate = rate;
  layout.bitsPerSample = bits;
  layout.frameBytes = blockAlign;
  return true;
}

// The walk over the chunks of one file.
class Walk {
 public:
  Walk(const std::uint8_t* bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}

  // True when a chunk header starts at offset: a printable identifier and a size that fits in
  // the file, or any size for "data", whose size a streamed file does not know.
  bool ChunkAt(std::uint64_t offset) const {
    if (offset > size_ || size_ - offset < kChunkHeaderBytes || !LooksLikeId(bytes_ + offset)) return false;
    return IdIs(bytes_ + offset, "data") || Le32(bytes_ + offset + 4) <= size_ - offset - kChunkHeaderBytes;
  }

  bool Run(WaveLayout& layout, std::string& why) {
    // The RIFF size is not read: streamed files hold a placeholder there, and tools that append
    // tags leave it wrong. The chunks are walked to the file's real end.
    std::uint64_t at = 12;
    while (!(haveFormat_ && haveData_) && at < size_ && size_ - at >= kChunkHeaderBytes &&
           LooksLikeId(bytes_ + at)) {
      const std::uint8_t* id = bytes_ + at;
      const std::uint64_t declared = Le32(bytes_ + at + 4);
      const std::uint64_t body = at + kChunkHeaderBytes;
      const std::uint64_t left = size_ - body;
      if (IdIs(id, "data")) {
        if (!haveData_) TakeData(body, declared, left);
        if (dataToEnd_) break;  // nothing can follow sound that runs to the end
      } else if (declared > left) {
        if (haveData_) break;  // after the sound: a tag or junk, not a chunk
        return Refuse("the file is cut short or damaged: its \"" + IdText(id) +
                          "\" chunk runs past the end of the file, before any sound",
                      why);
      } else if (IdIs(id, "fmt ") && !haveFormat_) {
        if (!CheckFormat(bytes_ + body, declared, layout, why)) return false;
        haveFormat_ = true;
      } else if (IdIs(id, "ds64") && declared >= 24) {
        rf64DataBytes_ = Le64(bytes_ + body + 8);  // an RF64 file's real data size
      }
      at = Next(body, declared);
    }
    if (!haveData_ && at < size_)
      return Refuse("the file is cut short or damaged: there is no chunk header at byte " + Thousands(at) +
                        ", where its next chunk should begin",
                    why);
    if (!haveFormat_) {
      return Refuse(haveData_
                        ? "the file is damaged: it has no format chunk, so its samples cannot be understood"
                        : "it is damaged or not a sound: it has neither a format chunk nor sample data",
                    why);
    }
    if (!haveData_) return Refuse("the file is damaged: it has no sample data (no data chunk)", why);
    return CheckData(layout, why);
  }

 private:
  void TakeData(std::uint64_t body, std::uint64_t declared, std::uint64_t left) {
    haveData_ = true;
    dataOffset_ = body;
    dataBytes_ = declared;
    if (declared == kRf64Placeholder && rf64DataBytes_ <= left) dataBytes_ = rf64DataBytes_;
    // A placeholder, a size past the end, or a zero with sound after it rather than a chunk.
    const bool zeroBeforeSound = declared == 0 && left > 0 && !ChunkAt(body);
    if (dataBytes_ > left || zeroBeforeSound) {
      dataBytes_ = left;
      dataToEnd_ = true;
    }
  }

  // After an odd-sized chunk comes a pad byte, which some tools leave out: the next chunk header
  // is looked for at both offsets, the padded one first.
  std::uint64_t Next(std::uint64_t body, std::uint64_t declared) const {
    const std::uint64_t bare = body + declared;
    if (declared % 2 == 0) return bare;
    return ChunkAt(bare + 1) || !ChunkAt(bare) ? bare + 1 : bare;
  }

  bool CheckData(WaveLayout& layout, std::string& why) const {
    const std::uint64_t frames = dataBytes_ / layout.frameBytes;  // a partial last frame is dropped
    if (frames == 0) return Refuse("it holds no sound: its data chunk has no complete sample frame", why);
    if (frames > static_cast<std::uint64_t>(kMaxCueSeconds) * layout.rate)
      return Refuse("it lasts " + Thousands((frames + layout.rate - 1) / layout.rate) +
                        " seconds; cues may be at most " + std::to_string(kMaxCueSeconds / 60) +
                        " minutes long: shorten it, for example with `sox in.wav out.wav trim 0 120`",
                    why);
    layout.dataOffset = dataOffset_;
    layout.dataBytes = frames * layout.frameBytes;
    return true;
  }

  const std::uint8_t* bytes_;
  std::uint64_t size_;
  bool haveFormat_ = false;
  bool haveData_ = false;
  bool dataToEnd_ = false;
  std::uint64_t dataOffset_ = 0;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t rf64DataBytes_ = ~0ull;
};

}  // namespace

std::string Megabytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMb = 1024 * 1024;
  return Thousands((bytes + kMb - 1) / kMb) + " MB";
}

bool CheckCueSize(std::uint64_t bytes, std::string& why) {
  if (bytes <= kMaxCueBytes) return true;
  return Refuse("the file is " + Megabytes(bytes) + "; cues may be at most " + Megabytes(kMaxCueBytes) +
                    ": shorten it, or lower its rate, for example with `sox in.wav -r 22050 out.wav`",
                why);
}

bool CheckWave(const std::uint8_t* bytes, std::size_t size, WaveLayout& layout, std::string& why) {
  layout = WaveLayout{};
  const std::uint64_t fileBytes = size;
  if (fileBytes == 0) return Refuse("the file is empty", why);
  if (!CheckCueSize(fileBytes, why)) return false;
  if (fileBytes >= 4 && (IdIs(bytes, "RIFX") || IdIs(bytes, "FFIR")))
    return Refuse(
        std::string("it is a big-endian (RIFX) WAV file; cues must be ordinary little-endian WAV files: ") +
            kResave,
        why);
  if (fileBytes < 12 || !(IdIs(bytes, "RIFF") || IdIs(bytes, "RF64")) || !IdIs(bytes + 8, "WAVE"))
    return Refuse(
        "it is not a WAV file (it does not begin with a RIFF WAVE header); a sound in another "
        "format must be converted, for example with `ffmpeg -i in.mp3 out.wav`",
        why);
  return Walk(bytes, fileBytes).Run(layout, why);
}

}  // namespace cues
