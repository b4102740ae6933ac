// The key codes every key-down is turned into before the game sees it: Windows virtual-key
// codes, which the rules of play were written for. Letters and digits are their upper-case
// ASCII codes ('A' is 65, '0' is 48).
#pragma once

#include <cstdint>

namespace core {

using KeyCode = std::int16_t;

inline constexpr KeyCode kKeyNone = 0;  // a key that has no code here; the game ignores it
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeySpace = 32;
inline constexpr KeyCode kKeyLeft = 37;
inline constexpr KeyCode kKeyUp = 38;
inline constexpr KeyCode kKeyRight = 39;
inline constexpr KeyCode kKeyDown = 40;
inline constexpr KeyCode kKeyDigit0 = '0';
inline constexpr KeyCode kKeyLetterA = 'A';

}  // namespace core
