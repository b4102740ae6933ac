// How the program ends from any depth of nested event handling: a throw that unwinds every
// interrupted cue sequence back to main, releasing the sound device and the window on the way.
#pragma once

#include <string>
#include <utility>

namespace core {

// Deliberately not a std::exception, so that no general handler can swallow it.
struct ProgramEnd {
  int status = 0;
  std::string report;  // what went wrong, for the player; empty on a normal end
  std::string detail;  // why, for whoever reads standard error; may be empty
};

[[noreturn]] inline void EndProgram(int status) { throw ProgramEnd{status, {}, {}}; }

// The one way a failure ends the program: the report is shown once the stack has unwound.
[[noreturn]] inline void Fatal(std::string report, std::string detail = {}) {
  throw ProgramEnd{1, std::move(report), std::move(detail)};
}

}  // namespace core
