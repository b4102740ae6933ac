// Starting a game, judging guesses, the play-again question and the key dispatcher.
#include "game/game.h"

#include "core/cue_catalogue.h"

namespace game {

namespace {

constexpr std::int32_t kCentre = 0;
constexpr bool kWait = true;
constexpr bool kNoWait = false;

std::uint8_t Draw(RandomSource& random, std::uint8_t upper, std::uint8_t lower) {
  return static_cast<std::uint8_t>(DrawNumber(random, upper, lower));
}

}  // namespace

void Game::StartGame() {
  state_.Selected = kLowestNumber;
  state_.TriesLeft = kTriesPerGame;
  state_.AskAgain = false;
  state_.Target = Draw(random_, kHighestNumber, kLowestNumber);
  host_.PlayCue(core::CueName(core::kSelectedCue), kCentre, kWait);
  host_.PlayCue(core::NumberCue(1), kCentre, kWait);  // always "1.wav", the starting number
}

void Game::WinGame() {
  host_.PlayCue(core::CueName(core::kCorrectCue), kCentre, kWait);
  const std::uint8_t digit = Draw(random_, kWinCues, 1);
  host_.PlayCue(core::WinCue(digit), kCentre, kWait);
  host_.PlayCue(core::CueName(core::kPlayAgainCue), kCentre, kWait);
  OpenQuestion();
}

void Game::LoseTry() {
  host_.PlayCue(core::CueName(core::kSorryCue), kCentre, kWait);
  const auto hint = state_.Selected > state_.Target ? core::kHighCue : core::kLowCue;
  host_.PlayCue(core::CueName(hint), kCentre, kWait);
  --state_.TriesLeft;
  if (state_.TriesLeft > 0) return;  // the game goes on; Selected keeps the wrong guess

  host_.PlayCue(core::CueName(core::kGameOverCue), kCentre, kWait);
  host_.PlayCue(core::CueName(core::kPlayAgainCue), kCentre, kWait);
  OpenQuestion();
}

void Game::ExitGame() {
  host_.PlayCue(core::CueName(core::kThanksCue), kCentre, kWait);
  host_.StopProgram();
}

// No events are handled between these steps, so the next key sees the question open with yes
// chosen, while "yes.wav" still sounds.
void Game::OpenQuestion() {
  state_.AskAgain = true;
  state_.AnswerYes = true;
  host_.PlayCue(core::CueName(core::kYesCue), kCentre, kNoWait);
}

void Game::KeyDown(core::KeyCode key) {
  if (key == core::kKeyEscape) {
    host_.StopCue();
    host_.StopProgram();
  }
  if (host_.Playing()) return;  // dropped while a waited cue sounds, not remembered
  if (state_.AskAgain)
    AnswerQuestion(key);
  else
    PlayTurn(key);
}

// Up and Down wait for their cue and only then record the answer.
void Game::AnswerQuestion(core::KeyCode key) {
  switch (key) {
    case core::kKeyEnter:
      if (state_.AnswerYes)
        StartGame();
      else
        ExitGame();
      break;
    case core::kKeyUp:
      host_.PlayCue(core::CueName(core::kYesCue), kCentre, kWait);
      state_.AnswerYes = true;
      break;
    case core::kKeyDown:
      host_.PlayCue(core::CueName(core::kNoCue), kCentre, kWait);
      state_.AnswerYes = false;
      break;
    default: break;
  }
}

// A number's cue is not waited for, so the next key cuts it off.
void Game::PlayTurn(core::KeyCode key) {
  switch (key) {
    case core::kKeyEnter:
      if (state_.Selected == state_.Target)
        WinGame();
      else
        LoseTry();
      break;
    case core::kKeyUp:
      if (state_.Selected < kHighestNumber) ++state_.Selected;
      host_.PlayCue(core::NumberCue(state_.Selected), kCentre, kNoWait);
      break;
    case core::kKeyDown:
      if (state_.Selected > kLowestNumber) --state_.Selected;
      host_.PlayCue(core::NumberCue(state_.Selected), kCentre, kNoWait);
      break;
    default: break;
  }
}

}  // namespace game
