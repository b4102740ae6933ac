// The player's language on Windows, where no launcher picks the cue pack as on Linux: the game
// itself looks, in the folder it is started in, for a pack named after the Windows display
// language, and plays the cues beside it (English) when there is none.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The pack folders to look for, best first, for a language tag as Windows or a locale spells it:
// "pt-BR" and "pt_BR.UTF-8" ask for "pt_BR", then "pt". English asks for none, its cues being
// the ones beside the game; so does anything not shaped like a language tag.
std::vector<std::string> PackNamesFor(const std::string& tag);

// On Windows, enters the first of those folders that the working folder holds, for the display
// language; elsewhere does nothing, the launcher having chosen. False, with the reason, when a
// folder that is there cannot be entered.
[[nodiscard]] bool EnterLanguagePack(std::string& why);

}  // namespace shell
