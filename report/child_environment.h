// What the game set in its own environment for itself alone (a setting for its own libpulse,
// say) is no setting of the programs the report starts: the talker and a speech-dispatcher it
// autospawns, zenity. Each child takes those variables out of its environment as it starts; a
// variable the player set stays for them as it was.
#pragma once

#include <string>

namespace report {

// Before a report: the variable's present value is the game's own.
void KeepFromChildren(const std::string& variable);

// In a child just forked, before it starts anything: the game's own variables are unset. The
// game sets none from another thread, so no lock on the environment can be held in the child.
void LeaveOutTheGamesOwn();

}  // namespace report
