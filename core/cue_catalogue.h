// Every cue the game plays, by the file name it is looked up under, letter case included.
// The rules of play name the cues, the cue player and the pack tests look them up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// A cue's file name, handed to the sound device unchanged (no directory in front).
using CueName = std::string;

inline constexpr std::string_view kWelcomeCue = "welcome.wav";
inline constexpr std::string_view kSelectedCue = "selected.wav";
inline constexpr std::string_view kCorrectCue = "correct.wav";
inline constexpr std::string_view kPlayAgainCue = "playagain.wav";
inline constexpr std::string_view kYesCue = "yes.wav";
inline constexpr std::string_view kNoCue = "no.wav";
inline constexpr std::string_view kSorryCue = "sorry.wav";
inline constexpr std::string_view kHighCue = "high.wav";
inline constexpr std::string_view kLowCue = "low.wav";
inline constexpr std::string_view kGameOverCue = "GameOver.wav";
inline constexpr std::string_view kThanksCue = "thanks.wav";

// A number's cue: its decimal digits and ".wav" ("7.wav", "10.wav").
inline CueName NumberCue(std::uint8_t number) { return std::to_string(number) + ".wav"; }

// A win cue: "win", the digit and ".wav" ("win4.wav").
inline CueName WinCue(std::uint8_t digit) { return "win" + std::to_string(digit) + ".wav"; }

// All 27 names, in the order a pack lists them.
inline const std::array<CueName, 27>& AllCues() {
  static const std::array<CueName, 27> cues = {CueName(kWelcomeCue),
                                               CueName(kSelectedCue),
                                               NumberCue(1),
                                               NumberCue(2),
                                               NumberCue(3),
                                               NumberCue(4),
                                               NumberCue(5),
                                               NumberCue(6),
                                               NumberCue(7),
                                               NumberCue(8),
                                               NumberCue(9),
                                               NumberCue(10),
                                               CueName(kCorrectCue),
                                               WinCue(1),
                                               WinCue(2),
                                               WinCue(3),
                                               WinCue(4),
                                               WinCue(5),
                                               WinCue(6),
                                               CueName(kPlayAgainCue),
                                               CueName(kYesCue),
                                               CueName(kNoCue),
                                               CueName(kSorryCue),
                                               CueName(kHighCue),
                                               CueName(kLowCue),
                                               CueName(kGameOverCue),
                                               CueName(kThanksCue)};
  return cues;
}

}  // namespace core
