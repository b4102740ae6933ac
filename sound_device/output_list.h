// The outputs SDL lists, told apart into real ones and the stand-ins that play nowhere.
#pragma once

#include "sound_device/loss_rule.h"

namespace sound_device {

// Whether SDL's name of an output is that of a stand-in: "Dummy Output", the description both
// PipeWire and PulseAudio give the sink they make when no real output is left. SDL 2.26 names an
// output only by its description; PipeWire's is always English, PulseAudio's is in the language
// the server runs in, and a translated one counts as real.
bool IsStandInName(const char* name);

// SDL's outputs now, counted.
ListedOutputs ListOutputs();

}  // namespace sound_device
