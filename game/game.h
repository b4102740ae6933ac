// The rules of play: a hidden number from 1 to 10, three guesses, hints, and the question
// whether to play again, all driven by four keys.
#pragma once

#include <cstdint>

#include "core/keys.h"
#include "game/host.h"
#include "game/random.h"

namespace game {

inline constexpr std::uint8_t kLowestNumber = 1;
inline constexpr std::uint8_t kHighestNumber = 10;
inline constexpr std::uint8_t kTriesPerGame = 3;
inline constexpr std::uint8_t kWinCues = 6;

// All zero or false until the first game starts.
struct GameState {
  std::uint8_t Selected = 0;   // the number on offer, 1 to 10 during a game
  std::uint8_t TriesLeft = 0;  // 3 at the start of a game, down to 0
  std::uint8_t Target = 0;     // the hidden number, drawn once per game
  bool AskAgain = false;       // the play-again question is open
  bool AnswerYes = false;      // the answer chosen in the question; true plays again
};

class Game {
 public:
  Game(Host& host, RandomSource& random) : host_(host), random_(random) {}

  // Begins a new game: number 1 selected, three tries, a fresh hidden number.
  void StartGame();
  // A right guess: congratulations, a random win cue, then the question with yes chosen.
  void WinGame();
  // A wrong guess: sorry, the hint, one try less; after the last try, game over and the question.
  void LoseTry();
  // The farewell, then the end of the program.
  void ExitGame();

  // The key dispatcher: every key-down of the window comes here.
  void KeyDown(core::KeyCode key);

  const GameState& State() const { return state_; }

 private:
  void OpenQuestion();
  void AnswerQuestion(core::KeyCode key);
  void PlayTurn(core::KeyCode key);

  Host& host_;
  RandomSource& random_;
  GameState state_;
};

}  // namespace game
