// The four keys the game acts on, as Windows virtual-key codes.
#pragma once

#include <cstdint>

namespace game {

using KeyCode = std::int16_t;

inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeyUp = 38;
inline constexpr KeyCode kKeyDown = 40;

}  // namespace game
