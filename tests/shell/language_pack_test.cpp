// The cue pack folders the Windows game looks for, from the display language Windows names.
#include "shell/language_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(LanguagePack, TheLanguageWithItsRegionThenWithout) {
  const struct {
    const char* tag;
    Names names;
  } cases[] = {
      {"de-DE", {"de_DE", "de"}},
      {"pt-BR", {"pt_BR", "pt"}},
      {"fr-CA", {"fr_CA", "fr"}},
      {"it", {"it"}},
      {"es-419", {"es"}},  // a region by number names no pack of its own
      {"sr-Latn-RS", {"sr_RS", "sr"}},
      {"fil-PH", {"fil_PH", "fil"}},
      {"pt_BR.UTF-8@euro", {"pt_BR", "pt"}},  // a locale, as Wine passes it on
      {"de_DE.UTF-8", {"de_DE", "de"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::PackNamesFor(c.tag), c.names) << c.tag;
}

TEST(LanguagePack, EnglishAndAnythingElseAskForNoFolder) {
  // English plays the cues beside the game; so does a tag that names no language.
  for (const char* tag : {"en-US", "en-GB", "en", "", "C", "POSIX", "C.UTF-8", "DE-de", "d", "deutsch", "de-",
                          "-DE", "../de", "de/..", "de DE", "x-klingon"}) {
    EXPECT_EQ(shell::PackNamesFor(tag), Names{}) << '"' << tag << '"';
  }
}

}  // namespace
