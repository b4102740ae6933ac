// The cue fixtures: a little WAV writer and the tables built with it.
#include "tests/support/cue_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fixtures {

namespace {

constexpr double kPi = 3.14159265358979323846;

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// Appends one sample of value, taken as -1 to 1, in the spec's encoding, low byte first. Tag 3 is
// settled before the bit depth is looked at, so a float spec yields four bytes whatever its bits
// field says.
void PutSample(Bytes& out, const WavSpec& spec, double value) {
  if (spec.tag == 3) {
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Append(out, Le32(bits));
    return;
  }
  if (spec.bits == 8) {
    // Eight-bit WAV samples are unsigned with silence at 128, so 1.0 becomes 255, 0 becomes 128
    // and -1.0 becomes 1. The wider integer depths below are signed.
    out.push_back(static_cast<std::uint8_t>(std::lround(128.0 + value * 127.0)));
    return;
  }
  // The largest positive value of the depth, 32767 for 16 bits. Scaling by it rather than by 32768
  // keeps a value of 1.0 from overflowing into the most negative sample.
  const double full = std::ldexp(1.0, spec.bits - 1) - 1.0;
  const auto scaled = static_cast<std::int64_t>(std::llround(value * full));
  // Going through an unsigned type keeps the two's complement bits and makes the shifts plain. At
  // 16 bits, -0.5 scales to -16383.5, rounds away from zero to -16384, and is written as 00 C0.
  const auto raw = static_cast<std::uint64_t>(scaled);
  for (int byte = 0; byte < spec.bits / 8; ++byte)
    out.push_back(static_cast<std::uint8_t>(raw >> (8 * byte)));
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

// Pairs the given format body with the default spec's samples, whatever the format claims. The
// sample data stays the same from one such cue to the next, so a refusal can be laid to the format
// chunk alone.
Bytes WithFormat(const Bytes& format) {
  return Riff(Concat({Chunk("fmt ", format), Chunk("data", Samples(WavSpec{}))}));
}

// Pseudo-random filler from a xorshift generator. The fixed seed gives the same bytes on every
// run, and it must not be zero, because shifting and xoring zero would yield nothing but zeros.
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

// Keeps the low 16 bits and drops the rest, so callers can pass 32-bit arithmetic without a cast:
// 0xFFFE comes out as FE FF.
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

// Reads exactly four characters of id, so a shorter name needs its trailing space, as in "fmt ".
// The size field counts the body without the pad byte: a padded 303-byte body says 303 but takes 8
// + 303 + 1 = 312 bytes. Passing false for pad leaves that last byte out, which is how the
// unpadded quirk files are made.
Bytes Chunk(const char* id, const Bytes& body, bool pad) {
  Bytes out = Concat({Text(std::string(id, 4)), Le32(static_cast<std::uint32_t>(body.size())), body});
  if (pad && body.size() % 2 == 1) out.push_back(0);
  return out;
}

Bytes Riff(const Bytes& chunks) {
  // The RIFF size leaves out the first eight bytes of the file but counts the four of "WAVE",
  // hence the 4. With no chunks at all it is 4, in a file of 12 bytes.
  return Concat({Text("RIFF"), Le32(static_cast<std::uint32_t>(chunks.size() + 4)), Text("WAVE"), chunks});
}

// Builds the 16-byte format body with its frame size and byte rate derived, so the two agree with
// the other fields: 2 channels of 24 bits at 48,000 Hz give 6 and 288,000. A cue whose block size
// contradicts the rest has to spell its fields out by hand.
Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  // The division drops part bytes: 12 bits count as one byte a sample, and the 4-bit ADPCM header
  // gets a frame size of 0.
  const std::uint32_t align = channels * (bits / 8u);
  return Concat({Le16(tag), Le16(channels), Le32(rate), Le32(rate * align), Le16(align), Le16(bits)});
}

// A plain spec takes the 16-byte form. An extensible one carries 0xFFFE as its outer tag and moves
// the real tag into the first two bytes of the sub-format, followed by the 14 fixed bytes of
// guidTail.
Bytes FormatBody(const WavSpec& spec) {
  if (!spec.extensible) return FormatBody(spec.tag, spec.channels, spec.rate, spec.bits);
  const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // The speaker mask has one bit for each channel: mono is front centre, 0x4, and the others take
  // the lowest bits, so stereo is 0x3 and six channels are 0x3F.
  const std::uint32_t mask = spec.channels == 1 ? 0x4 : (1u << spec.channels) - 1;
  Bytes body = FormatBody(0xFFFE, spec.channels, spec.rate, spec.bits);
  // The 22 counts the bytes that come after it: 2 of valid bits, 4 of mask and 16 of sub-format.
  // With the 16 before and the 2 of the count itself, the body is 40 bytes.
  Append(body, Concat({Le16(22), Le16(spec.bits), Le32(mask), Le16(spec.tag), guidTail}));
  return body;
}

std::uint64_t FramesOf(const WavSpec& spec) {
  // Rounding matters for specs given as a fraction of the rate: 101.0 / 22050 seconds must come
  // back as 101 frames even if the product falls a hair short. It also means 0.25 s at 1 Hz gives
  // no frames at all.
  return static_cast<std::uint64_t>(std::llround(spec.seconds * spec.rate));
}

// Interleaves the channels frame by frame: one tone on the first, another on the second, silence
// on the rest. The differing tones make swapped or mixed-up channels show.
Bytes Samples(const WavSpec& spec) {
  Bytes out;
  const std::uint64_t frames = FramesOf(spec);
  out.reserve(static_cast<std::size_t>(frames * spec.channels * (spec.bits / 8u)));
  for (std::uint64_t i = 0; i < frames; ++i) {
    // Time is worked out afresh from the frame number, so rounding errors do not pile up over a
    // long cue such as the one of 60 seconds.
    const double t = static_cast<double>(i) / spec.rate;
    // A cosine starts at its peak, so even the cue of a single frame holds something other than
    // silence. A sine would begin at zero and leave that cue with nothing to hear.
    PutSample(out, spec, kLeftLevel * std::cos(2 * kPi * kLeftHz * t));
    if (spec.channels >= 2) PutSample(out, spec, kRightLevel * std::cos(2 * kPi * kRightHz * t));
    for (int channel = 2; channel < spec.channels; ++channel) PutSample(out, spec, 0.0);
  }
  return out;
}

Bytes Wav(const WavSpec& spec) {
  return Riff(Concat({Chunk("fmt ", FormatBody(spec)), Chunk("data", Samples(spec))}));
}

// Covers the integer and float depths together with the edges of what is accepted: 1 and 192,000
// Hz, 1 and 8 channels, and a lone frame. The 1 Hz cue asks for 3 seconds to get three frames,
// since the default quarter second would round to none.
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
      {"s16 mono 1 Hz", Spec(1, 1, 1, 16, 3.0)},
      {"u8 mono 6000", Spec(1, 1, 6000, 8)},
      {"s16 3 channels 22050", Spec(1, 3, 22050, 16)},
      {"s16 8 channels 48000", Spec(1, 8, 48000, 16)},
      {"extensible f32 6 channels 44100", Spec(3, 6, 44100, 32, 0.25, true)},
      {"one frame", Spec(1, 1, 22050, 16, 1.0 / 22050)},
      {"s16 mono 22050, 60 s", Spec(1, 1, 22050, 16, 60.0)},
  };
  return cues;
}

namespace {

constexpr const char* kWanted =
    "cues must be uncompressed PCM WAV files (8, 16, 24 or 32-bit integer, or 32-bit float)";
// These endings are joined to the start of a reason, so their leading space or semicolon is part
// of the text: "it has 9" + kMixDown reads "it has 9 channels; cues may have 1 to 8...". They are
// built at start-up, and the table that uses them is built on the first call of MalformedCues(),
// which must come later.
const std::string kResave16 =
    std::string("; ") + kWanted + ": re-save it as 16-bit, for example with `sox in.wav -b 16 out.wav`";
const std::string kFfmpeg =
    std::string("; ") + kWanted + ": convert it, for example with `ffmpeg -i in.wav -c:a pcm_s16le out.wav`";
const std::string kTooFast =
    " Hz; cues may be at most 192,000 Hz: resample it, for example with `sox in.wav -r 48000 out.wav`";
const std::string kMixDown =
    " channels; cues may have 1 to 8: mix it down, for example with `sox in.wav -c 2 out.wav`";

// Pairs each unplayable cue with the reason expected for it. Numbers in the reasons follow from
// the bytes built here, so a change to a fixture may need its sentence changed too.
std::vector<MalformedCue> BuildMalformedCues() {
  const Bytes pcm = Samples(WavSpec{});
  const Bytes fmt = Chunk("fmt ", FormatBody(WavSpec{}));
  auto bytes = [](std::string name, Bytes content, std::string reason) {
    MalformedCue cue;
    cue.name = std::move(name);
    cue.bytes = std::move(content);
    cue.reason = std::move(reason);
    return cue;
  };
  // For cues that are something other than a file of given bytes. The size matters only to
  // Place::kSparse, the one case in which PlaceCue reads it.
  auto placed = [](std::string name, Place place, std::string reason, std::uint64_t size = 0) {
    MalformedCue cue;
    cue.name = std::move(name);
    cue.place = place;
    cue.size = size;
    cue.reason = std::move(reason);
    return cue;
  };
  // The claimed size plus the eight bytes of chunk header is exactly 2^32. A reader adding them in
  // 32 bits would get 0 and never move past this chunk, so the sum needs a wider type.
  const Bytes nearFourGig = Riff(Concat({fmt, Text("LIST"), Le32(0xFFFFFFF8u), Chunk("data", pcm)}));
  // The zeros start at byte 36, after 12 bytes of RIFF header and 24 of format chunk, which is the
  // position the reason names. A good data chunk still follows them, so a reader that skipped
  // ahead would find sound.
  const Bytes zerosForAChunk = Riff(Concat({fmt, Bytes(20, 0), Chunk("data", pcm)}));
  Bytes rifx = Wav(WavSpec{});
  // Only the four letters change; the sizes and samples stay little-endian. The file must
  // therefore be recognised by its name alone.
  std::memcpy(rifx.data(), "RIFX", 4);
  // With 0 bits the derived frame size is 0 as well. The expected reason is about compression, so
  // the tag has to be judged before the bit depth and block size.
  Bytes mp3 = FormatBody(0x0055, 1, 22050, 0);
  mp3 = Concat({mp3, Le16(12), Garbage(12)});
  // The extra size of 32 covers the two 16-bit values after it and the 28 bytes of filler.
  Bytes adpcm = Concat({FormatBody(0x0002, 1, 22050, 4), Le16(32), Le16(500), Le16(7), Garbage(28)});
  // The 16 basic bytes and a 2-byte extra size of 0 make the 18 bytes that the reason quotes,
  // against the 40 of a whole extensible body.
  const Bytes shortExtensible = Concat({FormatBody(0xFFFE, 1, 22050, 16), Le16(0)});
  // One second over the limit at a low rate and depth: 968,000 bytes, far below the 64 MB limit,
  // so the length is what gets it refused.
  WavSpec tooLong = Spec(1, 1, 8000, 8, 121.0);

  // Sizes here are in units of 2^20 bytes: 300ull << 20 is 314,572,800 bytes and is reported as
  // 300 MB. The wrong block size is written field by field, claiming 4 where one 16-bit channel
  // makes 2.
  return {
      bytes("empty file", {}, "the file is empty"),
      bytes("RIFF header only", Riff({}),
            "it is damaged or not a sound: it has neither a format chunk nor sample data"),
      bytes("truncated fmt chunk", Riff(Concat({Chunk("fmt ", Garbage(10)), Chunk("data", pcm)})),
            "the file is damaged: its format chunk is cut short (10 bytes, at least 16 needed)"),
      bytes("no data chunk", Riff(fmt), "the file is damaged: it has no sample data (no data chunk)"),
      bytes("no format chunk", Riff(Chunk("data", pcm)),
            "the file is damaged: it has no format chunk, so its samples cannot be understood"),
      bytes("header-only WAV", Riff(Concat({fmt, Chunk("data", {})})),
            "it holds no sound: its data chunk has no complete sample frame"),
      bytes(
          "chunk size near 2^32 before the data", nearFourGig,
          "the file is cut short or damaged: its \"LIST\" chunk runs past the end of the file, before any sound"),
      bytes(
          "zeros where a chunk should begin", zerosForAChunk,
          "the file is cut short or damaged: there is no chunk header at byte 36, where its next chunk should begin"),
      bytes("0 channels", WithFormat(FormatBody(1, 0, 22050, 16)),
            "the file is damaged: its format chunk says it has 0 channels"),
      bytes("9 channels", WithFormat(FormatBody(1, 9, 22050, 16)), "it has 9" + kMixDown),
      bytes("255 channels", WithFormat(FormatBody(1, 255, 22050, 16)), "it has 255" + kMixDown),
      bytes("rate 0", WithFormat(FormatBody(1, 1, 0, 16)),
            "the file is damaged: its format chunk says its sample rate is 0 Hz"),
      bytes("rate 2^31 - 1", WithFormat(FormatBody(1, 1, 2147483647u, 16)),
            "its sample rate is 2,147,483,647" + kTooFast),
      bytes("rate 4,194,304", WithFormat(FormatBody(1, 1, 4194304u, 16)),
            "its sample rate is 4,194,304" + kTooFast),
      bytes("0 bits", WithFormat(FormatBody(1, 1, 22050, 0)), "it has 0-bit integer samples" + kResave16),
      bytes("12 bits", WithFormat(FormatBody(1, 1, 22050, 12)), "it has 12-bit integer samples" + kResave16),
      bytes("64 bits", WithFormat(FormatBody(1, 1, 22050, 64)), "it has 64-bit integer samples" + kResave16),
      bytes("64-bit float", WithFormat(FormatBody(3, 1, 22050, 64)),
            "it has 64-bit float samples" + kResave16),
      bytes(
          "wrong block size",
          WithFormat(Concat({Le16(1), Le16(1), Le32(22050), Le32(44100), Le16(4), Le16(16)})),
          "the file is damaged: its format chunk contradicts itself: 1 channel of 16 bits make 2-byte frames, but it says 4"),
      bytes("unknown format tag", WithFormat(FormatBody(0x1234, 1, 22050, 16)),
            "its sample format 0x1234 is unknown" + kFfmpeg),
      bytes("MP3 in WAV", Riff(Concat({Chunk("fmt ", mp3), Chunk("data", Garbage(417))})),
            "it is compressed (MP3)" + kFfmpeg),
      bytes("short extensible header", WithFormat(shortExtensible),
            "the file is damaged: its extensible format chunk is cut short (18 bytes, 40 needed)"),
      bytes("ADPCM with garbage blocks", Riff(Concat({Chunk("fmt ", adpcm), Chunk("data", Garbage(2048))})),
            std::string("it is compressed (Microsoft ADPCM); ") + kWanted +
                ": convert it, for example with `sox in.wav -e signed-integer -b 16 out.wav`"),
      bytes("RIFX", rifx,
            "it is a big-endian (RIFX) WAV file; cues must be ordinary little-endian WAV files: "
            "re-save it, for example with `sox in.wav out.wav`"),
      bytes(
          "text file", Text("This is not a sound. Rename a WAV file to this name.\n"),
          "it is not a WAV file (it does not begin with a RIFF WAVE header); a sound in another format must be "
          "converted, for example with `ffmpeg -i in.mp3 out.wav`"),
      bytes("longer than 2 minutes", Wav(tooLong),
            "it lasts 121 seconds; cues may be at most 2 minutes long: shorten it, for example with "
            "`sox in.wav out.wav trim 0 120`"),
      placed("directory", Place::kDirectory, "it is a folder, not a sound file"),
      placed("FIFO", Place::kFifo, "it is a named pipe, not a sound file"),
      placed("symbolic link to /dev/zero", Place::kLinkToDevZero, "it is a device, not a sound file"),
      placed("300 MB file", Place::kSparse,
             "the file is 300 MB; cues may be at most 64 MB: shorten it, or lower its "
             "rate, for example with `sox in.wav -r 22050 out.wav`",
             300ull << 20),
      placed("missing file", Place::kMissing,
             "there is no file of that name in the folder the game was started from"),
  };
}

// The file with its RIFF size and, for a plain 44-byte header, its data size replaced.
Bytes WithSizes(Bytes file, std::uint32_t riff, std::uint32_t data) {
  std::memcpy(file.data() + 4, Le32(riff).data(), 4);
  // The data size sits at byte 40: 12 bytes of RIFF header, 24 of format chunk and 4 of "data". An
  // extensible header would put it at 64, so this must not be used on one. The file is taken by
  // value, leaving the caller's tidy copy as it was.
  std::memcpy(file.data() + 40, Le32(data).data(), 4);
  return file;
}
// Touches byte 4 alone, which holds the RIFF size whatever chunks follow, so it also suits files
// whose data size must stay true.
Bytes WithRiffSize(Bytes file, std::uint32_t riff) {
  std::memcpy(file.data() + 4, Le32(riff).data(), 4);
  return file;
}
// A tidy file of the spec's first frames only.
Bytes FirstFrames(const WavSpec& spec, std::uint64_t frames) {
  Bytes samples = Samples(spec);
  // Cuts the finished samples before they are wrapped, so the sizes written are true and the bytes
  // match the start of the full cue. Asking for more frames than the spec has would pad with zeros
  // instead.
  samples.resize(static_cast<std::size_t>(frames * spec.channels * (spec.bits / 8u)));
  return Riff(Concat({Chunk("fmt ", FormatBody(spec)), Chunk("data", samples)}));
}
// An ID3v1 tag: "TAG", then title, artist, album, year, comment and genre in 125 bytes.
Bytes Id3v1Tag() {
  Bytes tag = Text("TAGWelcome to the game");
  // Zeros fill the fields after the title. Inside a RIFF file a reader looking for chunks meets
  // "TAGW" as an id and the letters "elco" as a size, which runs far past the end.
  tag.resize(128, 0);
  return tag;
}

// Each entry pairs untidy bytes with a tidy file that must sound the same. Where a fault costs
// some frames, the tidy file is shortened to match; elsewhere it is the whole cue.
std::vector<QuirkCue> BuildQuirkCues() {
  const WavSpec plain;
  const Bytes tidy = Wav(plain);
  const auto size = static_cast<std::uint32_t>(tidy.size());
  const Bytes fmt = Chunk("fmt ", FormatBody(plain));
  const Bytes data = Chunk("data", Samples(plain));
  // 101 frames of 24-bit mono: an odd data chunk, as GStreamer's wavenc writes one.
  const WavSpec odd = Spec(1, 1, 22050, 24, 101.0 / 22050);
  const Bytes oddFmt = Chunk("fmt ", FormatBody(odd));
  const Bytes oddData = Chunk("data", Samples(odd), false);
  // This is 347 bytes long: 12 + 24 + 8 + 303. Its true RIFF size is 339, so the table's size() -
  // 7 gives 340, one more, as if the missing pad byte were there.
  const Bytes lacksPad = Riff(Concat({oddFmt, oddData}));
  const Bytes list = Chunk("LIST", Concat({Text("INFOISFT"), Le32(6), Text("tool\0\0")}));
  // A 24-bit stereo stream stopped in the middle of a frame, its sizes never written.
  const WavSpec wide = Spec(1, 2, 48000, 24, 0.05);
  Bytes stopped = WithSizes(Wav(wide), 0x7FFFF024u, 0x7FFFF000u);
  // Of 2,400 frames of 6 bytes, losing 4 bytes leaves 2,399 whole frames and 2 bytes over. That is
  // why the expected cue has one frame fewer.
  stopped.resize(stopped.size() - 4);
  const Bytes ds64 =
      Chunk("ds64", Concat({Le32(size - 8), Le32(0), Le32(size - 44), Le32(0),
                            Le32(static_cast<std::uint32_t>(FramesOf(plain))), Le32(0), Le32(0)}));
  // Put together by hand because Riff and Chunk would write real sizes where RF64 has 0xFFFFFFFF
  // and keeps the data size in ds64. The LIST chunk at the end shows whether that size is used: a
  // reader taking everything up to the end of the file would play the chunk as sound.
  Bytes rf64 = Concat({Text("RF64"), Le32(0xFFFFFFFFu), Text("WAVE"), ds64, fmt, Text("data"),
                       Le32(0xFFFFFFFFu), Samples(plain), list});
  Bytes strayByte = Samples(plain);
  // Chunk measures the body after this, so the data size counts the stray byte and is no longer a
  // whole number of frames.
  strayByte.push_back(0x11);
  // The header keeps the full data size while only 200 bytes of samples remain. Those are 100
  // frames of 2 bytes, as the expected cue has; a default spec with another frame size would need
  // other numbers here.
  const Bytes cutShort(tidy.begin(), tidy.begin() + 44 + 200);

  return {
      {"streamed sizes 0x7FFFF024/0x7FFFF000 (sox and espeak-ng to a pipe)",
       WithSizes(tidy, 0x7FFFF024u, 0x7FFFF000u), tidy},
      {"streamed sizes 0xFFFFFFFF (ffmpeg to a pipe)", WithSizes(tidy, 0xFFFFFFFFu, 0xFFFFFFFFu), tidy},
      {"RIFF and data sizes 0 (GStreamer to a pipe)", WithSizes(tidy, 0, 0), tidy},
      {"RIFF size 36, data size 0 (Python's wave to a pipe)", WithSizes(tidy, 36, 0), tidy},
      {"RIFF size 0", WithRiffSize(tidy, 0), tidy},
      {"RIFF size 36", WithRiffSize(tidy, 36), tidy},
      {"RIFF size the file's whole length", WithRiffSize(tidy, size), tidy},
      {"RIFF size counting a pad byte the file lacks",
       WithRiffSize(lacksPad, static_cast<std::uint32_t>(lacksPad.size() - 7)), Wav(odd)},
      {"no pad byte between odd data and a LIST chunk (GStreamer, 24-bit mono)",
       Riff(Concat({oddFmt, oddData, list})), Wav(odd)},
      {"no pad byte after an odd chunk before the data",
       Riff(Concat({fmt, Chunk("LIST", Text("odd"), false), data})), tidy},
      {"one stray byte after the last frame", Riff(Concat({fmt, Chunk("data", strayByte)})), tidy},
      {"ID3v1 tag after the data, counted in the RIFF size", Riff(Concat({fmt, data, Id3v1Tag()})), tidy},
      {"ID3v1 tag after the file", Concat({tidy, Id3v1Tag()}), tidy},
      {"data longer than the file (a copy cut short)", cutShort, FirstFrames(plain, 100)},
      {"streamed and stopped in the middle of a frame", stopped, FirstFrames(wide, FramesOf(wide) - 1)},
      {"two data chunks: the first is the sound", Riff(Concat({fmt, data, Chunk("data", Samples(odd))})),
       tidy},
      {"format chunk after the data", Riff(Concat({data, fmt})), tidy},
      {"RF64 with a ds64 chunk and a LIST chunk after the data", rf64, tidy},
  };
}

}  // namespace

// Builds the table on the first call and hands out the same one afterwards, so references into it
// stay good between tests.
const std::vector<MalformedCue>& MalformedCues() {
  static const std::vector<MalformedCue> cues = BuildMalformedCues();
  return cues;
}

const std::vector<QuirkCue>& QuirkCues() {
  static const std::vector<QuirkCue> cues = BuildQuirkCues();
  return cues;
}

const std::vector<ToolCue>& ToolCues() {
  // sox without dither (-D), so that the same command makes the same samples. Fed raw samples of
  // unknown length and writing to a pipe, sox streams placeholder sizes it cannot go back to mend.
  auto sox = [](std::string name, std::string format, std::string tones) {
    // The reference is made first, then turned into bare samples and fed back under the same
    // format options, so both files hold the same sound. The last `cat` makes sox's output a pipe;
    // redirected straight to a file, it could go back and fill in the sizes.
    return ToolCue{std::move(name), "sox -D -n " + format + " reference.wav synth 0.5 " + tones,
                   "sox reference.wav -t raw - | sox -t raw " + format + " - -t wav - | cat > cue.wav"};
  };
  // Python's wave module streams a header of 0 frames when it cannot know the length, and then
  // cannot go back to mend it.
  const std::string python =
      "/usr/bin/python3 -c \"import wave, sys\n"
      "r = wave.open('reference.wav')\n"
      "w = wave.open(sys.stdout.buffer, 'wb')\n"
      "w.setparams(r.getparams()._replace(nframes=0))\n"
      "w.writeframesraw(b'')\n"
      "w.writeframesraw(r.readframes(r.getnframes()))\n"
      "try: w.close()\n"
      "except OSError: pass\" | cat > cue.wav";
  // The single quotes belong to the shell command and keep the sentence one argument. Both
  // espeak-ng commands share this string, so they speak the same words.
  const std::string speech = "'Welcome to the game. Up and down choose a number, Enter guesses it.'";
  static const std::vector<ToolCue> cues = {
      sox("sox to a pipe, 16-bit mono 22,050 Hz", "-r 22050 -c 1 -b 16 -e signed-integer", "sine 440"),
      sox("sox to a pipe, 24-bit stereo 48,000 Hz", "-r 48000 -c 2 -b 24 -e signed-integer",
          "sine 440 sine 660"),
      sox("sox to a pipe, 8-bit mono 6,000 Hz", "-r 6000 -c 1 -b 8 -e unsigned-integer", "sine 440"),
      sox("sox to a pipe, 32-bit float stereo 44,100 Hz", "-r 44100 -c 2 -b 32 -e floating-point",
          "sine 440 sine 660"),
      sox("sox to a pipe, 16-bit 6 channels 48,000 Hz", "-r 48000 -c 6 -b 16 -e signed-integer",
          "sine 440 sine 660 sine 220 sine 110 sine 330 sine 550"),
      // Its header is 80 bytes, so 20,001 bytes hold 3,320 whole frames of 6 bytes and 1 byte over.
      {"sox to a pipe, 24-bit stereo, copy stopped mid-frame",
       "sox -D -n -r 48000 -c 2 -b 24 whole.wav synth 0.5 sine 440 sine 660 && sox whole.wav reference.wav trim 0 3320s",
       "sox whole.wav -t raw - | sox -t raw -r 48000 -c 2 -b 24 -e signed-integer - -t wav - | head -c 20001 > cue.wav"},
      {"espeak-ng --stdout", "espeak-ng -w reference.wav " + speech,
       "espeak-ng --stdout " + speech + " > cue.wav"},
      {"Python's wave to a pipe",
       "/usr/bin/python3 -c \"import wave, math\n"
       "w = wave.open('reference.wav', 'wb')\n"
       "w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)\n"
       "w.writeframes(b''.join(int(9000 * math.sin(i / 6)).to_bytes(2, 'little', signed=True) for i in range(8000)))\n"
       "w.close()\"",
       python},
  };
  return cues;
}

bool RunIn(const std::string& folder, const std::string& command, std::string& why) {
  // The braces put the whole command under one error redirection, and && skips it if the folder
  // cannot be entered. Only the shell changes folder, not the test process. The folder's path must
  // hold no single quote, which would end the quoting early.
  const std::string line = "cd '" + folder + "' && { " + command + "; } 2>/dev/null";
  // A pipeline's status is that of its last command. The cue cut off by `head` relies on this: sox
  // may die writing to the closed pipe, yet the command succeeds.
  if (std::system(line.c_str()) == 0) return true;
  why = "failed: " + command;
  return false;
}

bool MakeToolCue(const ToolCue& cue, const std::string& folder, std::string& why) {
  // The order matters: most cue commands read the reference file or another file that the first
  // command leaves behind. If the first fails, the second is not run and why names the first.
  return RunIn(folder, cue.reference, why) && RunIn(folder, cue.cue, why);
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // If the file could not be opened the stream is already in a failed state, so this writes
  // nothing and the function returns false. Empty bytes still create an empty file, which the
  // sparse cue needs.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take the bytes raw, where formatted reading would skip any that look
  // like white space. A file that cannot be opened gives the same empty result as an empty one.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sets up the cue under the given name, which should not exist yet: making a folder, pipe or link
// fails if the name is taken, while plain bytes replace an old file.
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
      // truncate() needs an existing file, so an empty one is written first and then stretched to
      // its full length without writing any data.
      ok = WriteFile(path, {}) && ::truncate(path.c_str(), static_cast<off_t>(cue.size)) == 0;
      break;
    // Nothing is created and the result is still true, since a missing file is just what this cue
    // calls for.
    case Place::kMissing: break;
  }
  if (!ok) why = path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace fixtures
