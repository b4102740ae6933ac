// WAV files built byte by byte for the tests and the fuzzer's seeds: well-formed cues of every
// accepted sample format, untidy files as tools write them with the tidy file they must play
// like, and a table of malformed and hostile ones with the refusal each gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct WavSpec {
  std::uint16_t tag = 1;  // 1 integer PCM, 3 float
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  double seconds = 0.25;
  bool extensible = false;  // the same format in a WAVE_FORMAT_EXTENSIBLE chunk
};

// The test tone: left a 440 Hz cosine at half scale, right a 660 Hz cosine at quarter scale.
inline constexpr double kLeftHz = 440.0;
inline constexpr double kLeftLevel = 0.5;
inline constexpr double kRightHz = 660.0;
inline constexpr double kRightLevel = 0.25;

Bytes Le16(std::uint32_t value);
Bytes Le32(std::uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& text);
// A chunk: identifier, size, body, and the pad byte after an odd body unless told not to.
Bytes Chunk(const char* id, const Bytes& body, bool pad = true);
// "RIFF", the size of what follows, "WAVE" and the chunks.
Bytes Riff(const Bytes& chunks);
Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
Bytes FormatBody(const WavSpec& spec);
// The test tone in the spec's sample format.
Bytes Samples(const WavSpec& spec);
std::uint64_t FramesOf(const WavSpec& spec);
// A whole well-formed file.
Bytes Wav(const WavSpec& spec);

struct ValidCue {
  std::string name;
  WavSpec spec;
};
const std::vector<ValidCue>& ValidCues();

enum class Place { kBytes, kDirectory, kFifo, kLinkToDevZero, kSparse, kMissing };

struct MalformedCue {
  std::string name;
  Place place = Place::kBytes;
  Bytes bytes;             // the file's contents, for kBytes
  std::uint64_t size = 0;  // the file's size, for kSparse
  std::string reason;      // the refusal, exactly
};
const std::vector<MalformedCue>& MalformedCues();

// A file as real tools write them, untidy but whole, and the tidy file of the same sound: the
// two must play alike.
struct QuirkCue {
  std::string name;
  Bytes bytes;
  Bytes reference;
};
const std::vector<QuirkCue>& QuirkCues();

// A file a real tool makes at test time, by a shell command run in the folder that writes
// "cue.wav", and a command that writes the tidy "reference.wav" of the same sound.
struct ToolCue {
  std::string name;
  std::string reference;  // run first
  std::string cue;
};
const std::vector<ToolCue>& ToolCues();
// Runs a shell command in the folder; false with the reason when it fails.
bool RunIn(const std::string& folder, const std::string& command, std::string& why);
// Runs both commands of the cue in the folder; false with the reason when one fails.
bool MakeToolCue(const ToolCue& cue, const std::string& folder, std::string& why);

// Puts the malformed cue into the folder under fileName; false with the reason when it cannot.
bool PlaceCue(const MalformedCue& cue, const std::string& folder, const std::string& fileName,
              std::string& why);
bool WriteFile(const std::string& path, const Bytes& bytes);
// The file's bytes; none when it cannot be read.
Bytes ReadBytes(const std::string& path);

}  // namespace fixtures
