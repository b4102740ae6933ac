// Hollenby: find the hidden number from 1 to 10 by ear.
#include <cstdio>
#include <string>

#include "game/random.h"
#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"
#include "shell/language_pack.h"

int main() {
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  if (!platform) {
    std::fprintf(stderr, "%s: Cannot start SDL: %s\n", shell::kProgramTitle, why.c_str());
    return 1;
  }
  // On Windows the game itself enters the cue pack of the player's language.
  if (!shell::EnterLanguagePack(why)) {
    platform->ShowMessage(shell::kProgramTitle, "Cannot choose the cue pack: " + why, "");
    return 1;
  }
  game::ClockRandom random;
  return shell::RunHollenby(*platform, random);
}
