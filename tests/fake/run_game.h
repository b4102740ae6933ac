// Runs the whole program on the fake platform until it ends or sits idle waiting for a key.
#pragma once

#include <optional>

#include "shell/form1.h"
#include "tests/fake/fake_platform.h"
#include "tests/fake/scripted_random.h"

namespace fake {

struct Outcome {
  std::optional<int> status;  // the exit status, or none when the game sat idle
};

inline Outcome RunGame(FakePlatform& platform, game::RandomSource& random) {
  try {
    return {shell::RunHollenby(platform, random)};
  } catch (const ScriptEnded&) {
    return {std::nullopt};
  }
}

}  // namespace fake
