// For tests of the move to the longer period only: the game never calls it.
#pragma once

namespace sound_device {

// From now on, every device opened, on any driver, starts at the short period
// (kShortPeriodFrames at its rate) and moves to PeriodFramesFor once its callbacks come late, as
// on the Linux sound servers' drivers.
void StartShortOnEveryDriverForTests(bool on);

}  // namespace sound_device
