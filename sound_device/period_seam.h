// For tests of the move to the longer period only: the game never calls it.
#pragma once

namespace sound_device {

// From now on, every device opened, on any driver, opens at its short period (device_rate.h,
// kShortPeriodFrames on the usual grid) and takes its callbacks as late, so that it moves at its
// first chance between cues.
void TakeCallbacksAsLateForTests(bool on);

}  // namespace sound_device
