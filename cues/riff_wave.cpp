// The RIFF walk and the format checks behind CheckWave. Every offset is 64-bit, so that no
// declared size near 2^32 can wrap round, on 32-bit Windows either.
#include "cues/riff_wave.h"

#include <cstdio>

#include "cues/cue_limits.h"

namespace cues {

namespace {

constexpr std::uint16_t kTagPcm = 0x0001;
constexpr std::uint16_t kTagFloat = 0x0003;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint64_t kPlainFormatBytes = 16;
constexpr std::uint64_t kExtensibleFormatBytes = 40;
// The bytes after the two-byte tag that every standard extensible sub-format GUID shares.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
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

bool Refuse(std::string reason, std::string& why) {
  why = std::move(reason);
  return false;
}

const char* CompressionName(std::uint16_t tag) {
  switch (tag) {
    case 0x0002: return "Microsoft ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG";
    case 0x0055: return "MP3";
    default: return nullptr;
  }
}

constexpr const char* kWanted = "cues must be uncompressed PCM WAV files (8, 16, 24 or 32-bit "
                                "integer, or 32-bit float)";

// Reads the format chunk's body into layout.
bool CheckFormat(const std::uint8_t* body, std::uint64_t bytes, WaveLayout& layout,
                 std::string& why) {
  if (bytes < kPlainFormatBytes)
    return Refuse("its format chunk is cut short (" + std::to_string(bytes) + " bytes, at least " +
                      std::to_string(kPlainFormatBytes) + " needed)", why);
  std::uint16_t tag = Le16(body);
  const std::uint16_t channels = Le16(body + 2);
  const std::uint32_t rate = Le32(body + 4);
  const std::uint16_t blockAlign = Le16(body + 12);
  const std::uint16_t bits = Le16(body + 14);

  if (tag == kTagExtensible) {
    if (bytes < kExtensibleFormatBytes || Le16(body + 16) < kExtensibleFormatBytes - 18)
      return Refuse("its extensible format chunk is cut short (" + std::to_string(bytes) +
                        " bytes, " + std::to_string(kExtensibleFormatBytes) + " needed)", why);
    const std::uint8_t* guid = body + 24;
    bool standard = true;
    for (int i = 0; i < 14; ++i) standard = standard && guid[2 + i] == kGuidTail[i];
    if (!standard) return Refuse(std::string("its extensible format names an unknown encoding; ") + kWanted, why);
    tag = Le16(guid);
  }
  if (tag != kTagPcm && tag != kTagFloat) {
    if (const char* name = CompressionName(tag))
      return Refuse(std::string("it is compressed (") + name + "); " + kWanted, why);
    return Refuse("its sample format " + Hex4(tag) + " is unknown; " + kWanted, why);
  }
  if (channels == 0 || channels > kMaxCueChannels)
    return Refuse("it has " + std::to_string(channels) +
                      " channels; cues must be mono or stereo (1 or 2 channels)", why);
  if (rate < kMinCueRate || rate > kMaxCueRate)
    return Refuse("its sample rate is " + Thousands(rate) + " Hz; cues must be from " +
                      Thousands(kMinCueRate) + " to " + Thousands(kMaxCueRate) + " Hz", why);
  const bool bitsOk = tag == kTagFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk)
    return Refuse("it has " + std::to_string(bits) + "-bit " + (tag == kTagFloat ? "float" : "integer") +
                      " samples; " + kWanted, why);
  const unsigned expectedAlign = channels * (bits / 8u);
  if (blockAlign != expectedAlign)
    return Refuse("its format chunk contradicts itself: " + std::to_string(channels) +
                      (channels == 1 ? " channel of " : " channels of ") +
                      std::to_string(bits) + " bits make " + std::to_string(expectedAlign) +
                      "-byte frames, but it says " + std::to_string(blockAlign), why);
  layout.isFloat = tag == kTagFloat;
  layout.channels = channels;
  layout.rate = rate;
  layout.bitsPerSample = bits;
  layout.frameBytes = blockAlign;
  return true;
}

bool CheckData(WaveLayout& layout, std::uint64_t offset, std::uint64_t bytes, std::string& why) {
  if (bytes < layout.frameBytes)
    return Refuse("it holds no sound: its data chunk has no complete sample frame", why);
  if (bytes % layout.frameBytes != 0)
    return Refuse("its sample data ends in the middle of a sample frame (" + Thousands(bytes) +
                      " bytes of " + std::to_string(layout.frameBytes) + "-byte frames)", why);
  const std::uint64_t frames = bytes / layout.frameBytes;
  if (frames > static_cast<std::uint64_t>(kMaxCueSeconds) * layout.rate)
    return Refuse("it lasts " + Thousands((frames + layout.rate - 1) / layout.rate) + " seconds; cues may be at most " +
                      std::to_string(kMaxCueSeconds / 60) + " minutes long", why);
  layout.dataOffset = offset;
  layout.dataBytes = bytes;
  return true;
}

}  // namespace

std::string Megabytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMb = 1024 * 1024;
  return Thousands((bytes + kMb - 1) / kMb) + " MB";
}

bool CheckCueSize(std::uint64_t bytes, std::string& why) {
  if (bytes <= kMaxCueBytes) return true;
  return Refuse("the file is " + Megabytes(bytes) + "; cues may be at most " + Megabytes(kMaxCueBytes), why);
}

bool CheckWave(const std::uint8_t* bytes, std::size_t size, WaveLayout& layout, std::string& why) {
  layout = WaveLayout{};
  const std::uint64_t fileBytes = size;
  if (fileBytes == 0) return Refuse("the file is empty", why);
  if (!CheckCueSize(fileBytes, why)) return false;
  if (fileBytes >= 4 && (IdIs(bytes, "RIFX") || IdIs(bytes, "FFIR")))
    return Refuse("it is a big-endian (RIFX) WAV file; cues must be ordinary little-endian WAV files", why);
  if (fileBytes >= 4 && IdIs(bytes, "RF64"))
    return Refuse("it is an RF64 file, made for sound of more than 4 GB; cues must be ordinary WAV files", why);
  if (fileBytes < 12 || !IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE"))
    return Refuse("it is not a WAV file (it does not begin with a RIFF WAVE header)", why);

  const std::uint64_t riffBytes = Le32(bytes + 4);
  if (riffBytes < 4 || riffBytes > fileBytes - 8)
    return Refuse("the file is cut short or damaged: its header promises " + Thousands(riffBytes + 8) +
                      " bytes but the file has " + Thousands(fileBytes), why);
  const std::uint64_t end = 8 + riffBytes;

  bool haveFormat = false;
  bool haveData = false;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;
  std::uint32_t chunks = 0;
  for (std::uint64_t at = 12; at < end;) {
    if (end - at < 8 || !LooksLikeId(bytes + at))
      return Refuse("the file is damaged: there is no chunk header at byte " + Thousands(at) +
                        " (a chunk of odd size before it may lack its pad byte)", why);
    if (++chunks > kMaxCueChunks)
      return Refuse("it has more than " + Thousands(kMaxCueChunks) + " chunks", why);
    const std::uint8_t* id = bytes + at;
    const std::uint64_t chunkBytes = Le32(bytes + at + 4);
    const std::uint64_t body = at + 8;
    if (chunkBytes > end - body)
      return Refuse("the file is cut short or damaged: its \"" + IdText(id) + "\" chunk claims " +
                        Thousands(chunkBytes) + " bytes but only " + Thousands(end - body) + " follow", why);
    if (IdIs(id, "fmt ")) {
      if (haveFormat) return Refuse("it has two format chunks", why);
      if (haveData) return Refuse("its format chunk comes after its sample data", why);
      if (!CheckFormat(bytes + body, chunkBytes, layout, why)) return false;
      haveFormat = true;
    } else if (IdIs(id, "data")) {
      if (haveData) return Refuse("it has two data chunks", why);
      haveData = true;
      dataOffset = body;
      dataBytes = chunkBytes;
    }
    // An odd-sized chunk is followed by a pad byte, which may only be missing at the very end.
    const std::uint64_t next = body + chunkBytes + (chunkBytes & 1);
    at = next > end ? end : next;
  }
  if (!haveFormat) {
    return Refuse(haveData ? "it has no format chunk, so its samples cannot be understood"
                           : "it has neither a format chunk nor sample data", why);
  }
  if (!haveData) return Refuse("it has no sample data (no data chunk)", why);
  return CheckData(layout, dataOffset, dataBytes, why);
}

}  // namespace cues
