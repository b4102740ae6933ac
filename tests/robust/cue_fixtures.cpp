// The cue fixtures: a little WAV writer and the tables built with it.
#include "tests/robust/cue_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace fixtures {

namespace {

// Builds WAV files byte by byte for the tests and lays them out on disk. A WavSpec goes through
// FormatBody and Samples, whose bytes are wrapped by Chunk and then Riff; Wav does the whole path.
// Those builders write sizes that agree with the content, so the malformed table gets its bad cues
// by handing them odd parts or patching their result. Both tables are built on first use and then
// shared, and PlaceCue turns a malformed entry into a file, folder, pipe or link.
constexpr double kPi = 3.14159265358979323846;

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// Expects value within -1 to 1. Tag 3 writes four bytes whatever spec.bits says, so a float spec
// must carry 32 bits for its block size to match its data.
void PutSample(Bytes& out, const WavSpec& spec, double value) {
  if (spec.tag == 3) {
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Append(out, Le32(bits));
    return;
  }
  // 8-bit WAV samples are unsigned with silence at 128: 1.0 becomes 255, 0 becomes 128 and -1.0
  // becomes 1.
  if (spec.bits == 8) {
    out.push_back(static_cast<std::uint8_t>(std::lround(128.0 + value * 127.0)));
    return;
  }
  // The largest positive sample: 32767 for 16 bits. A double holds the 32-bit one exactly too, so
  // full scale never overflows.
  const double full = std::ldexp(1.0, spec.bits - 1) - 1.0;
  const auto scaled = static_cast<std::int64_t>(std::llround(value * full));
  // The conversion to unsigned keeps the two's complement bits, and the shifts then take the low
  // bytes first: -2 at 24 bits is written as FE FF FF.
  const auto raw = static_cast<std::uint64_t>(scaled);
  for (int byte = 0; byte < spec.bits / 8; ++byte) out.push_back(static_cast<std::uint8_t>(raw >> (8 * byte)));
}

WavSpec Spec(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             double seconds = 0.25, bool extensible = false) {
  WavSpec spec;
  spec.tag = tag;
  spec.channels = channels;
  spec.rate = rate;
  spec.bits = bits;
  spec.seconds = seconds;
  spec.extensible = extensible;
  return spec;
}

// Pairs a format body with the default cue's samples, whatever the format says, so the format
// chunk is the only thing that varies between the cues made here.
Bytes WithFormat(const Bytes& format) {
  return Riff(Concat({Chunk("fmt ", format), Chunk("data", Samples(WavSpec{}))}));
}

// A xorshift generator that restarts from the same seed at each call, so the bytes are the same in
// every run. The seed must not be zero, as zero would yield only zeros.
Bytes Garbage(std::size_t n) {
  Bytes out(n);
  std::uint32_t x = 2463534242u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

}  // namespace

// Keeps the low 16 bits and drops the rest: 0x1234 gives 34 12.
Bytes Le16(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}
Bytes Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) Append(out, part);
  return out;
}
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The id must have at least four characters; exactly four are used. The size field counts the body
// alone, without header or pad byte: a padded body of 3 bytes says 3 but takes 12 bytes in all.
Bytes Chunk(const char* id, const Bytes& body, bool pad) {
  Bytes out = Concat({Text(std::string(id, 4)), Le32(static_cast<std::uint32_t>(body.size())), body});
  if (pad && body.size() % 2 == 1) out.push_back(0);
  return out;
}

// The RIFF size covers "WAVE" and the chunks but not the first eight bytes, so it is the file's
// length less 8. With no chunks it is 4, in a file of 12 bytes.
Bytes Riff(const Bytes& chunks) {
  return Concat({Text("RIFF"), Le32(static_cast<std::uint32_t>(chunks.size() + 4)), Text("WAVE"), chunks});
}

// The 16-byte basic format. Stereo 24-bit at 48000 Hz gives 6-byte frames and 288,000 bytes a
// second. Bits are divided in whole bytes, so 12 bits count as one byte and 4 bits as none.
Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const std::uint32_t align = channels * (bits / 8u);
  return Concat({Le16(tag), Le16(channels), Le32(rate), Le32(rate * align), Le16(align), Le16(bits)});
}

Bytes FormatBody(const WavSpec& spec) {
  if (!spec.extensible) return FormatBody(spec.tag, spec.channels, spec.rate, spec.bits);
  // The sub-format is a 16-byte GUID whose first two bytes are the real tag; these 14 bytes
  // complete it for PCM and float alike.
  const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // Speaker bits: front centre for mono, front left and right otherwise.
  const std::uint32_t mask = spec.channels == 1 ? 0x4 : 0x3;
  Bytes body = FormatBody(0xFFFE, spec.channels, spec.rate, spec.bits);
  // The extension is 22 bytes (2 + 4 + 16), which makes the body 40 bytes instead of 16 and moves
  // the samples from offset 44 to 68.
  Append(body, Concat({Le16(22), Le16(spec.bits), Le32(mask), Le16(spec.tag), guidTail}));
  return body;
}

std::uint64_t FramesOf(const WavSpec& spec) {
  // Rounded, not cut off, so that a length of 1.0 / 22050 seconds gives one frame even if the
  // product falls just under 1. A quarter second at 22050 Hz is 5512.5, hence 5513 frames.
  return static_cast<std::uint64_t>(std::llround(spec.seconds * spec.rate));
}

// Writes interleaved frames, left before right. The data fits the format only for one or two
// channels, since no further channel is written.
Bytes Samples(const WavSpec& spec) {
  Bytes out;
  const std::uint64_t frames = FramesOf(spec);
  out.reserve(static_cast<std::size_t>(frames * spec.channels * (spec.bits / 8u)));
  for (std::uint64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / spec.rate;
    // A cosine starts at its peak, so even the one-frame cue carries a sample at kLeftLevel, where
    // a sine would begin with zero.
    PutSample(out, spec, kLeftLevel * std::cos(2 * kPi * kLeftHz * t));
    if (spec.channels == 2) PutSample(out, spec, kRightLevel * std::cos(2 * kPi * kRightHz * t));
  }
  return out;
}

Bytes Wav(const WavSpec& spec) {
  return Riff(Concat({Chunk("fmt ", FormatBody(spec)), Chunk("data", Samples(spec))}));
}

const std::vector<ValidCue>& ValidCues() {
  static const std::vector<ValidCue> cues = {
      {"u8 mono 8000", Spec(1, 1, 8000, 8)},
      {"u8 stereo 11025", Spec(1, 2, 11025, 8)},
      {"s16 mono 16000", Spec(1, 1, 16000, 16)},
      {"s16 stereo 22050", Spec(1, 2, 22050, 16)},
      {"s24 mono 44100", Spec(1, 1, 44100, 24)},
      {"s24 stereo 48000", Spec(1, 2, 48000, 24)},
      {"s32 mono 96000", Spec(1, 1, 96000, 32)},
      {"s32 stereo 32000", Spec(1, 2, 32000, 32)},
      {"f32 mono 22050", Spec(3, 1, 22050, 32)},
      {"f32 stereo 96000", Spec(3, 2, 96000, 32)},
      {"extensible s24 stereo 96000", Spec(1, 2, 96000, 24, 0.25, true)},
      {"extensible f32 mono 44100", Spec(3, 1, 44100, 32, 0.25, true)},
      {"s16 mono 192000", Spec(1, 1, 192000, 16)},
      {"one frame", Spec(1, 1, 22050, 16, 1.0 / 22050)},
      {"s16 mono 22050, 60 s", Spec(1, 1, 22050, 16, 60.0)},
  };
  return cues;
}

namespace {

// Each reason is a piece of text that the refusal must contain, so a change to the checker's
// wording, even to a comma in a number, has to be made here too.
std::vector<MalformedCue> BuildMalformedCues() {
  const Bytes pcm = Samples(WavSpec{});
  const Bytes fmt = Chunk("fmt ", FormatBody(WavSpec{}));
  // Does not set place, so these entries rely on the struct's own default being kBytes.
  auto bytes = [](std::string name, Bytes content, std::string reason) {
    MalformedCue cue;
    cue.name = std::move(name);
    cue.bytes = std::move(content);
    cue.reason = std::move(reason);
    return cue;
  };
  // For cues that are more than plain content; size matters only to kSparse.
  auto placed = [](std::string name, Place place, std::string reason, std::uint64_t size = 0) {
    MalformedCue cue;
    cue.name = std::move(name);
    cue.place = place;
    cue.size = size;
    cue.reason = std::move(reason);
    return cue;
  };
  // The data chunk's size says 1,000 bytes; 100 are there, and the RIFF size agrees with the file.
  const Bytes shortData = Riff(Concat({fmt, Text("data"), Le32(1000), Bytes(100, 0x40)}));
  // A data size of 0xFFFFFFFF, and the RIFF size that would go with it (it wraps to 0xFFFFFFFF).
  Bytes hugeData = Riff(Concat({fmt, Text("data"), Le32(0xFFFFFFFFu), Bytes(16, 0x40)}));
  // Riff has already written the true size, so the four bytes after "RIFF" are replaced. The
  // header then promises 0xFFFFFFFF + 8 = 4,294,967,303 bytes.
  std::memcpy(hugeData.data() + 4, Le32(0xFFFFFFFFu).data(), 4);
  // The LIST header stands at byte 36. In 32-bit arithmetic 36 + 8 + 0xFFFFFFF8 is 36 again, so a
  // walk that wrapped would never move on.
  const Bytes nearFourGig = Riff(Concat({fmt, Text("LIST"), Le32(0xFFFFFFF8u), Chunk("data", pcm)}));
  // The body runs from byte 44 to 47. A reader that skips the expected pad byte lands on 48, one
  // byte into the "data" header.
  const Bytes oddUnpadded = Riff(Concat({fmt, Chunk("LIST", Text("odd"), false), Chunk("data", pcm)}));
  Bytes rifx = Wav(WavSpec{});
  std::memcpy(rifx.data(), "RIFX", 4);
  Bytes mp3 = FormatBody(0x0055, 1, 22050, 0);
  mp3 = Concat({mp3, Le16(12), Garbage(12)});
  // The extension length of 32 is two 2-byte fields and 28 more bytes.
  Bytes adpcm = Concat({FormatBody(0x0002, 1, 22050, 4), Le16(32), Le16(500), Le16(7), Garbage(28)});
  // An extension length of zero leaves no room for the mask and sub-format that tag 0xFFFE calls
  // for.
  const Bytes shortExtensible = Concat({FormatBody(0xFFFE, 1, 22050, 16), Le16(0)});
  // Only 968,000 bytes, far below the size limit, so the length in seconds is what gets it
  // refused.
  WavSpec tooLong = Spec(1, 1, 8000, 8, 121.0);
  Bytes partialData = pcm;
  // One byte past the last whole frame. Chunk's pad byte is not counted in the size field, so it
  // cannot complete the frame.
  partialData.push_back(0x11);

  return {
      bytes("empty file", {}, "the file is empty"),
      bytes("RIFF header only", Riff({}), "neither a format chunk nor sample data"),
      bytes("truncated fmt chunk", Riff(Concat({Chunk("fmt ", Garbage(10)), Chunk("data", pcm)})),
            "format chunk is cut short"),
      bytes("fmt after data", Riff(Concat({Chunk("data", pcm), fmt})), "format chunk comes after its sample data"),
      bytes("no data chunk", Riff(fmt), "no sample data"),
      bytes("header-only WAV", Riff(Concat({fmt, Chunk("data", {})})), "holds no sound"),
      bytes("data longer than the file", shortData, "\"data\" chunk claims 1,000 bytes but only 100 follow"),
      bytes("data size 0xFFFFFFFF", hugeData, "its header promises 4,294,967,303 bytes"),
      bytes("chunk size near 2^32", nearFourGig, "\"LIST\" chunk claims 4,294,967,288 bytes"),
      bytes("odd chunk without its pad byte", oddUnpadded, "no chunk header at byte 48"),
      bytes("0 channels", WithFormat(FormatBody(1, 0, 22050, 16)), "it has 0 channels"),
      bytes("9 channels", WithFormat(FormatBody(1, 9, 22050, 16)), "it has 9 channels"),
      bytes("255 channels", WithFormat(FormatBody(1, 255, 22050, 16)), "it has 255 channels"),
      bytes("rate 0", WithFormat(FormatBody(1, 1, 0, 16)), "its sample rate is 0 Hz"),
      bytes("rate 2^31 - 1", WithFormat(FormatBody(1, 1, 2147483647u, 16)), "its sample rate is 2,147,483,647 Hz"),
      bytes("rate 4,194,304", WithFormat(FormatBody(1, 1, 4194304u, 16)), "its sample rate is 4,194,304 Hz"),
      bytes("0 bits", WithFormat(FormatBody(1, 1, 22050, 0)), "it has 0-bit integer samples"),
      bytes("12 bits", WithFormat(FormatBody(1, 1, 22050, 12)), "it has 12-bit integer samples"),
      bytes("64 bits", WithFormat(FormatBody(1, 1, 22050, 64)), "it has 64-bit integer samples"),
      bytes("64-bit float", WithFormat(FormatBody(3, 1, 22050, 64)), "it has 64-bit float samples"),
      bytes("wrong block size", WithFormat(Concat({Le16(1), Le16(1), Le32(22050), Le32(44100), Le16(4), Le16(16)})),
            "1 channel of 16 bits make 2-byte frames, but it says 4"),
      bytes("unknown format tag", WithFormat(FormatBody(0x1234, 1, 22050, 16)), "sample format 0x1234 is unknown"),
      bytes("MP3 in WAV", Riff(Concat({Chunk("fmt ", mp3), Chunk("data", Garbage(417))})), "compressed (MP3)"),
      bytes("short extensible header", WithFormat(shortExtensible), "extensible format chunk is cut short"),
      bytes("ADPCM with garbage blocks", Riff(Concat({Chunk("fmt ", adpcm), Chunk("data", Garbage(2048))})),
            "compressed (Microsoft ADPCM)"),
      bytes("RIFX", rifx, "big-endian (RIFX)"),
      bytes("text file", Text("This is not a sound. Rename a WAV file to this name.\n"), "not a WAV file"),
      bytes("data ends mid-frame", Riff(Concat({fmt, Chunk("data", partialData)})), "ends in the middle of a sample frame"),
      bytes("two data chunks", Riff(Concat({fmt, Chunk("data", pcm), Chunk("data", pcm)})), "two data chunks"),
      bytes("longer than 2 minutes", Wav(tooLong), "it lasts 121 seconds; cues may be at most 2 minutes long"),
      placed("directory", Place::kDirectory, "it is a folder"),
      placed("FIFO", Place::kFifo, "it is a named pipe"),
      placed("symbolic link to /dev/zero", Place::kLinkToDevZero, "it is a device"),
      placed("300 MB file", Place::kSparse, "the file is 300 MB; cues may be at most 64 MB", 300ull << 20),
      placed("missing file", Place::kMissing, "there is no file of that name"),
  };
}

}  // namespace

const std::vector<MalformedCue>& MalformedCues() {
  static const std::vector<MalformedCue> cues = BuildMalformedCues();
  return cues;
}

// An empty Bytes still creates the file, or empties an existing one. If the file cannot be opened,
// the write fails as well and the result is false.
bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The folder must exist and the name should be free: mkdir, mkfifo and symlink fail on a name
// already taken, while WriteFile overwrites. On failure why gets the path and the system's reason;
// on success it is left as it was.
bool PlaceCue(const MalformedCue& cue, const std::string& folder, const std::string& fileName,
              std::string& why) {
  const std::string path = folder + "/" + fileName;
  bool ok = true;
  switch (cue.place) {
    case Place::kBytes: ok = WriteFile(path, cue.bytes); break;
    case Place::kDirectory: ok = ::mkdir(path.c_str(), 0755) == 0; break;
    case Place::kFifo: ok = ::mkfifo(path.c_str(), 0644) == 0; break;
    case Place::kLinkToDevZero: ok = ::symlink("/dev/zero", path.c_str()) == 0; break;
    case Place::kSparse:  // as big as it says, yet taking no room on the disk
      // truncate needs an existing file, so an empty one is written first and then stretched to
      // cue.size.
      ok = WriteFile(path, {}) && ::truncate(path.c_str(), static_cast<off_t>(cue.size)) == 0;
      break;
    // Creates nothing and counts as success; the cue is missing only if nothing else has put that
    // name in the folder.
    case Place::kMissing: break;
  }
  if (!ok) why = path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace fixtures
