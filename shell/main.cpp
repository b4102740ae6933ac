// Hollenby: find the hidden number from 1 to 10 by ear.
#include <cstdio>
#include <string>

#include "game/random.h"
#include "sdl_platform/sdl_platform.h"
#include "shell/form1.h"
#include "shell/language_pack.h"
#include "single_instance/single_instance.h"

int main() {
  // One game per player: a game already running is brought forward instead, and this start
  // ends before it opens a window or a sound, saying nothing.
  auto claim = single_instance::ClaimGame(HOLLENBY_APP_ID, shell::kProgramTitle);
  if (claim.anotherRuns) return 0;
  std::string why;
  auto platform = platform::SdlPlatform::Create(why);
  if (!platform) {
    std::fprintf(stderr, "%s: Cannot start SDL: %s\n", shell::kProgramTitle, why.c_str());
    return 1;
  }
  // Without it, other starts run beside this one, as with no session bus.
  if (!platform->AnswerOtherStarts(std::move(claim.holding), why))
    std::fprintf(stderr, "%s: other starts of the game are not answered: %s\n", shell::kProgramTitle,
                 why.c_str());
  // On Windows the game itself enters the cue pack of the player's language.
  if (!shell::EnterLanguagePack(why)) {
    platform->ShowMessage(shell::kProgramTitle, "Cannot choose the cue pack: " + why, "");
    return 1;
  }
  game::ClockRandom random;
  return shell::RunHollenby(*platform, random);
}
