// The main window: its start-up sequence, its key-downs and the end of the program.
#pragma once

#include <memory>

#include "audio/sound.h"
#include "game/game.h"
#include "platform/platform.h"

namespace shell {

inline constexpr const char* kProgramTitle = "Hollenby";
inline constexpr int kClientWidth = 312;   // 4,680 twips at 15 twips a pixel
inline constexpr int kClientHeight = 213;  // 3,195 twips

// Runs the whole program on the given platform: the window, start-up, the event loop and the
// end. Returns the exit status: 0 for a normal end, 1 after a failure, which has been reported.
int RunHollenby(platform::Platform& platform, game::RandomSource& random);

class Form1 final : public game::Host, public platform::EventSink {
 public:
  // Creates the window, hidden; a failure ends the program.
  Form1(platform::Platform& platform, game::RandomSource& random);

  // Start-up: seed, start the sound, show the window, welcome, first game.
  void Load();
  // The idle event loop; it only ends by the end of the program.
  [[noreturn]] void RunEventLoop();

  // game::Host
  void PlayCue(const std::string& name, std::int32_t pan, bool wait) override;
  void StopCue() override;
  bool Playing() const override;
  [[noreturn]] void StopProgram() override;

  // platform::EventSink
  void KeyDown(core::KeyCode key) override;
  void CloseRequested() override;
  void SoundDeviceLost() override;

  // Where the rules of play stand, for tests that drive the window's events.
  const game::GameState& State() const { return game_.State(); }

 private:
  platform::Platform& platform_;
  game::RandomSource& random_;
  std::unique_ptr<platform::Window> window_;
  audio::Sound sound_;
  game::Game game_;
};

}  // namespace shell
