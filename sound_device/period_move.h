// The doing of a move to the longer period, once the rule (adaptive_period.h) has called for it.
#pragma once

#include <SDL.h>

namespace sound_device {

struct Stream;

// Opens the output device called name (null: the default one) anew at frames, in spec's format,
// before the old one closes, so that where it cannot be the game goes on as it was: false then,
// with SDL's error, and the stream as it was. Else the stream plays on the new device, running
// and watched from its start; the mixer and its voices stay, every buffer follows the new id,
// and spec.samples is the new period.
bool MoveStream(Stream& stream, const char* name, SDL_AudioSpec& spec, int frames);

}  // namespace sound_device
