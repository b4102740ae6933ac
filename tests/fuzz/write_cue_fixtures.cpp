// Writes every fixture cue that is plain bytes into a folder: the fuzzer starts from these.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/cue_fixtures.h"

// Makes the folder, then writes three groups of fixtures into it as .wav files, the malformed, the
// untidy and the valid, and ends with status 1 at the first failure. One count, raised only after
// a successful write, numbers the files across all three groups, so a fixture added early shifts
// the names after it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code error;
  // With an error code passed, failure is reported here and not thrown; a folder that already
  // exists is no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  int written = 0;
  auto write = [&](const std::string& name, const fixtures::Bytes& bytes) {
    if (!fixtures::WriteFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
      return false;
    }
    ++written;
    return true;
  };
  // A cue skipped here leaves no gap in the numbering.
  for (const auto& cue : fixtures::MalformedCues())
    if (cue.place == fixtures::Place::kBytes && !write("bad-" + std::to_string(written) + ".wav", cue.bytes))
      return 1;
  for (const auto& cue : fixtures::QuirkCues())
    if (!write("untidy-" + std::to_string(written) + ".wav", cue.bytes)) return 1;
  for (const auto& cue : fixtures::ValidCues()) {
    fixtures::WavSpec spec = cue.spec;
    if (spec.seconds > 0.01) spec.seconds = 0.01;  // seeds stay small, so the fuzzer runs fast
    if (!write("good-" + std::to_string(written) + ".wav", fixtures::Wav(spec))) return 1;
  }
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return 0;
}
