// The window's life: created hidden, Load's start-up sequence, then key-downs until the end.
#include "shell/form1.h"

#include <string>

#include "core/cue_catalogue.h"
#include "core/program_end.h"

namespace shell {

int RunHollenby(platform::Platform& platform, game::RandomSource& random) {
  core::ProgramEnd end;
  try {
    Form1 form(platform, random);
    form.Load();
    form.RunEventLoop();
  } catch (core::ProgramEnd& ended) {
    // The form is gone by now: the device is closed, so the report is shown in silence.
    end = std::move(ended);
  }
  if (!end.report.empty()) platform.ShowMessage(kProgramTitle, end.report, end.detail);
  return end.status;
}

Form1::Form1(platform::Platform& platform, game::RandomSource& random)
    : platform_(platform), random_(random), sound_(platform, *this), game_(*this, random) {
  std::string why;
  window_ = platform_.CreateMainWindow({kProgramTitle, kClientWidth, kClientHeight, HOLLENBY_APP_ID}, why);
  if (!window_) core::Fatal("Cannot create the window: " + why);
}

void Form1::Load() {
  random_.Randomize();
  sound_.InitSound(*window_);
  std::string why;
  if (!window_->Show(why)) core::Fatal("Cannot show the window: " + why);
  sound_.PlayCue(core::CueName(core::kWelcomeCue), 0, true);
  game_.StartGame();
}

void Form1::RunEventLoop() {
  std::string why;
  for (;;) {
    if (!platform_.WaitForInput(*this, why)) core::Fatal("Cannot handle window events: " + why);
  }
}

void Form1::PlayCue(const std::string& name, std::int32_t pan, bool wait) { sound_.PlayCue(name, pan, wait); }

void Form1::StopCue() { sound_.StopCue(); }

bool Form1::Playing() const { return sound_.Playing(); }

void Form1::StopProgram() { core::EndProgram(0); }

void Form1::KeyDown(core::KeyCode key) { game_.KeyDown(key); }

// The window has no close control of its own, but a window manager may add one: it ends the
// program as Escape does.
void Form1::CloseRequested() { game_.KeyDown(core::kKeyEscape); }

void Form1::SoundDeviceLost() { core::Fatal("The sound device was lost."); }

}  // namespace shell
