// Runs a test against the real SDL layer: the dummy video driver, the disk audio driver writing
// into a scratch folder that holds the marked cue pack and is the working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace sdltest {

class SdlFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { cwd_.reset(); }
  std::string OutputFile() const { return dir_ / "out.raw"; }
  std::filesystem::path Dir() const { return dir_.Path(); }

 private:
  fixtures::TempDir dir_;  // declared first, so removed last
  std::optional<fixtures::WorkingDirectory> cwd_;
};

}  // namespace sdltest
