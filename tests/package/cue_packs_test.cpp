// Every cue pack the build made, and the phrase table it was spoken from, hold exactly the cues
// the game looks up: the catalogue's 27 names, letter case included; and every cue sounds as a
// player should hear it: speech from its first milliseconds, no dead air after it, all of them
// equally loud and none clipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cue_catalogue.h"
#include "cue_level.h"
#include "cue_wav.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// The packs the build made, as "en,de,...".
std::vector<std::string> BuiltPacks() { return Split(HOLLENBY_PACKS, ','); }

std::set<std::string> Catalogue() {
  const auto& cues = core::AllCues();
  return {cues.begin(), cues.end()};
}

// Names only: a set of std::string compares letter case, so "gameover.wav" would not pass.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class CuePack : public testing::TestWithParam<std::string> {};

TEST_P(CuePack, HoldsExactlyTheCataloguedCues) {
  const fs::path folder = fs::path(HOLLENBY_PACK_DIR) / GetParam();
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_EQ(FilesIn(folder), Catalogue()) << folder;
}

TEST_P(CuePack, EveryCueIsSpeechTheGameCanLoad) {
  for (const auto& cue : core::AllCues()) {
    const fs::path file = fs::path(HOLLENBY_PACK_DIR) / GetParam() / cue;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    ASSERT_NE(SDL_LoadWAV(file.c_str(), &spec, &data, &bytes), nullptr) << file << ": " << SDL_GetError();
    SDL_FreeWAV(data);
    EXPECT_EQ(spec.freq, 22050) << file;
    EXPECT_EQ(spec.format, AUDIO_S16LSB) << file;
    EXPECT_EQ(spec.channels, 1) << file;
    // A cue is a word or a few sentences: between a fifth of a second and half a minute.
    const double seconds = bytes / 2.0 / 22050.0;
    EXPECT_GT(seconds, 0.2) << file;
    EXPECT_LT(seconds, 30.0) << file;
  }
}

// What a player hears: the speech within 5 ms of the key's cue starting, at most 60 ms of the
// file after it, every cue within half a unit of the one target loudness (so at most 1 LU apart
// in and across packs) and no peak above -1 dBFS.
constexpr double kMostLeadMs = 5.0;
constexpr double kMostTailMs = 60.0;
constexpr double kLoudnessToleranceLu = 0.5;

struct Worst {
  std::string cue;
  double value;
};

TEST_P(CuePack, EveryCueStartsAtOnceEndsSoonAndIsAsLoudAsEveryOther) {
  Worst lead{"", -HUGE_VAL}, tail = lead, peak = lead, loudest = lead;
  Worst quietest{"", HUGE_VAL};
  const auto worse = [](Worst& worst, const std::string& cue, double value, bool higher = true) {
    if (higher ? value > worst.value : value < worst.value) worst = {cue, value};
  };
  for (const auto& cue : core::AllCues()) {
    const fs::path file = fs::path(HOLLENBY_PACK_DIR) / GetParam() / cue;
    const cue_tool::Levels levels = cue_tool::Measure(cue_tool::ReadWav(file));
    ASSERT_TRUE(levels.audible) << file << " is silent";
    const std::string name(cue);
    worse(lead, name, levels.leadMs);
    worse(tail, name, levels.tailMs);
    worse(peak, name, levels.peakDbfs);
    worse(loudest, name, levels.loudnessLufs);
    worse(quietest, name, levels.loudnessLufs, false);
  }
  EXPECT_LE(lead.value, kMostLeadMs) << "silence before the speech of " << lead.cue;
  EXPECT_LE(tail.value, kMostTailMs) << "silence after the speech of " << tail.cue;
  EXPECT_LE(peak.value, cue_tool::kPeakCeilingDbfs) << "peak of " << peak.cue;
  EXPECT_NEAR(loudest.value, cue_tool::kTargetLufs, kLoudnessToleranceLu)
      << "loudest: " << loudest.cue << "; spread " << loudest.value - quietest.value << " LU";
  EXPECT_NEAR(quietest.value, cue_tool::kTargetLufs, kLoudnessToleranceLu)
      << "quietest: " << quietest.cue << "; spread " << loudest.value - quietest.value << " LU";
}

INSTANTIATE_TEST_SUITE_P(Built, CuePack, testing::ValuesIn(BuiltPacks()),
                         [](const testing::TestParamInfo<std::string>& pack) { return pack.param; });

TEST(CuePacks, EnglishIsAlwaysBuiltAndAlsoSitsInTheBuildsCueFolder) {
  const auto packs = BuiltPacks();
  ASSERT_FALSE(packs.empty());
  EXPECT_EQ(packs.front(), "en");
  EXPECT_EQ(FilesIn(HOLLENBY_CUE_DIR), Catalogue());
  for (const auto& cue : core::AllCues()) {
    std::ifstream built(fs::path(HOLLENBY_CUE_DIR) / cue, std::ios::binary);
    std::ifstream pack(fs::path(HOLLENBY_PACK_DIR) / "en" / cue, std::ios::binary);
    const std::string a{std::istreambuf_iterator<char>(built), {}};
    const std::string b{std::istreambuf_iterator<char>(pack), {}};
    EXPECT_TRUE(!a.empty() && a == b) << cue;
  }
}

// The phrase table, read as the pack maker reads it: a header "cue<TAB>en<TAB>de...", then a row
// per cue.
struct PhraseTable {
  std::vector<std::string> languages;
  std::vector<std::vector<std::string>> rows;
};

PhraseTable ReadPhrases() {
  std::ifstream file(HOLLENBY_PHRASES);
  PhraseTable table;
  std::string line;
  std::getline(file, line);
  table.languages = Split(line, '\t');
  for (; std::getline(file, line);) table.rows.push_back(Split(line, '\t'));
  return table;
}

TEST(PhraseTable, HasARowPerCueInCatalogueOrder) {
  const auto table = ReadPhrases();
  ASSERT_FALSE(table.languages.empty());
  EXPECT_EQ(table.languages.front(), "cue");
  const auto& cues = core::AllCues();
  ASSERT_EQ(table.rows.size(), cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) EXPECT_EQ(table.rows[i].at(0), cues[i]);
}

TEST(PhraseTable, HasAtLeastTheFiveLanguagesWithAPhraseInEveryCell) {
  const auto table = ReadPhrases();
  for (const char* lang : {"en", "de", "es", "it", "pt"}) {
    EXPECT_NE(std::find(table.languages.begin(), table.languages.end(), lang), table.languages.end()) << lang;
  }
  const std::regex languageName("[a-z]{2,3}(_[A-Z]{2})?");  // what the launcher can ask for
  for (std::size_t column = 1; column < table.languages.size(); ++column) {
    EXPECT_TRUE(std::regex_match(table.languages[column], languageName)) << table.languages[column];
  }
  for (const auto& row : table.rows) {
    ASSERT_EQ(row.size(), table.languages.size()) << row.at(0);
    for (std::size_t column = 1; column < row.size(); ++column) {
      const auto& phrase = row[column];
      EXPECT_FALSE(phrase.empty()) << row[0] << " " << table.languages[column];
      // CMake lists split on ';', and a leading '-' would reach espeak-ng as an option.
      EXPECT_EQ(phrase.find(';'), std::string::npos) << row[0] << " " << table.languages[column];
      EXPECT_NE(phrase.front(), '-') << row[0] << " " << table.languages[column];
    }
  }
}

// The one markup a phrase may hold is a respelling, <sub alias="...">written</sub>: anything
// else in angle brackets, or an entity, would reach espeak-ng's markup reader unchecked.
TEST(PhraseTable, HoldsNoMarkupButRespellings) {
  const auto table = ReadPhrases();
  const std::regex respelling(R"(<sub alias="[^"<>&]+">[^<>&]+</sub>)");
  for (const auto& row : table.rows) {
    for (std::size_t column = 1; column < row.size(); ++column) {
      const std::string plain = std::regex_replace(row[column], respelling, "");
      EXPECT_EQ(plain.find_first_of("<>&"), std::string::npos)
          << row[0] << " " << table.languages[column] << ": " << row[column];
    }
  }
}

TEST(PhraseTable, EveryLanguageNamesTheGameSaysNumbersAsWordsAndHasSixCongratulations) {
  const auto table = ReadPhrases();
  const auto& cues = core::AllCues();
  auto rowOf = [&](const std::string& cue) {
    return static_cast<std::size_t>(std::find(cues.begin(), cues.end(), cue) - cues.begin());
  };
  for (std::size_t column = 1; column < table.languages.size(); ++column) {
    const auto& lang = table.languages[column];
    EXPECT_NE(table.rows[rowOf(std::string(core::kWelcomeCue))].at(column).find("Hollenby"),
              std::string::npos)
        << lang;
    for (std::uint8_t n = 1; n <= 10; ++n) {
      const auto& word = table.rows[rowOf(core::NumberCue(n))].at(column);
      EXPECT_EQ(word.find_first_of("0123456789"), std::string::npos) << lang << " " << int{n};
    }
    std::set<std::string> wins;
    for (std::uint8_t d = 1; d <= 6; ++d) wins.insert(table.rows[rowOf(core::WinCue(d))].at(column));
    EXPECT_EQ(wins.size(), 6u) << lang;
  }
}

}  // namespace
