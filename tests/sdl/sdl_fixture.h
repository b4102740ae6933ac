// Runs a test against the real SDL layer: the dummy video driver, the disk audio driver writing
// into a scratch folder that holds the marked cue pack and is the working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sdltest {

class SdlFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string OutputFile() const { return (dir_ / "out.raw").string(); }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace sdltest
