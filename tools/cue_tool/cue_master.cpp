// The pack maker's mastering step, and a meter for any folder of cues.
//   cue_master SPOKEN.wav CUE.wav     trims SPOKEN (espeak-ng's output) and sets its loudness
//   cue_master --measure FOLDER...    every cue's lead, tail, loudness and peak, and the worst
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cue_level.h"
#include "cue_wav.h"

namespace {

namespace fs = std::filesystem;
using cue_tool::Levels;

int MeasureFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".wav") files.push_back(entry.path());
  // The iterator promises no order; sorting makes the table repeatable and decides which of two
  // equal cues is named below.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "cue_master: %s holds no WAV file\n", folder.c_str());
    return 1;
  }
  std::printf("%-14s %8s %8s %9s %9s\n", "cue", "lead ms", "tail ms", "LUFS", "peak dBFS");
  std::string worstLead, worstTail, loudest, quietest, highest;
  // These start below any real lead or tail, which are never negative, so the first audible cue
  // replaces them all; quiet has to start at the other end.
  Levels lead{-1, -1, -HUGE_VAL, -HUGE_VAL}, tail = lead, high = lead, loud = lead, quiet = lead;
  quiet.loudnessLufs = HUGE_VAL;
  for (const auto& file : files) {
    const Levels l = cue_tool::Measure(cue_tool::ReadWav(file));
    const std::string name = file.filename().string();
    // A silent cue's lead, tail and loudness are left at 0, and 0 LUFS would beat the usual
    // negative values as the loudest.
    if (!l.audible) {
      std::printf("%-14s silent\n", name.c_str());
      continue;
    }
    std::printf("%-14s %8.1f %8.1f %9.2f %9.2f\n", name.c_str(), l.leadMs, l.tailMs, l.loudnessLufs,
                l.peakDbfs);
    if (l.leadMs > lead.leadMs) lead = l, worstLead = name;
    if (l.tailMs > tail.tailMs) tail = l, worstTail = name;
    if (l.peakDbfs > high.peakDbfs) high = l, highest = name;
    // The first audible cue must set both loudest and quietest, so the next test is no else
    // branch. With -20.3 and -19.8 LUFS the spread comes out as 0.50 LU.
    if (l.loudnessLufs > loud.loudnessLufs) loud = l, loudest = name;
    if (l.loudnessLufs < quiet.loudnessLufs) quiet = l, quietest = name;
  }
  std::printf(
      "%s: worst lead %.1f ms (%s), worst tail %.1f ms (%s), loudness %.2f to %.2f LUFS "
      "(spread %.2f LU, %s to %s), highest peak %.2f dBFS (%s)\n",
      folder.c_str(), lead.leadMs, worstLead.c_str(), tail.tailMs, worstTail.c_str(), quiet.loudnessLufs,
      loud.loudnessLufs, loud.loudnessLufs - quiet.loudnessLufs, quietest.c_str(), loudest.c_str(),
      high.peakDbfs, highest.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 2 && args[0] == "--measure") {
      int status = 0;
      // An empty folder sets the status to 1 and the rest are still measured; an unreadable cue
      // throws and ends the run.
      for (std::size_t i = 1; i < args.size(); ++i) status |= MeasureFolder(args[i]);
      return status;
    }
    // The dash test also catches a mistyped option followed by one folder, which would otherwise
    // pass as two file names.
    if (args.size() != 2 || args[0].starts_with("-")) {
      std::fprintf(stderr, "usage: cue_master SPOKEN.wav CUE.wav | cue_master --measure FOLDER...\n");
      return 2;
    }
    // Reading and mastering finish before WriteWav truncates its target, so a bad or silent input
    // leaves an existing cue as it was.
    cue_tool::WriteWav(args[1], cue_tool::Master(cue_tool::ReadWav(args[0])));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cue_master: %s\n", e.what());
    return 1;
  }
}
