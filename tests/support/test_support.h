// Small helpers the tests on the real SDL layer and on cue files share: a temporary folder, and
// SDL's headless drivers set up so that nothing can reach a developer's screen or speakers.
#pragma once

#include <string>

namespace fixtures {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Dummy video, disk audio into diskFile (delayMs < 0 keeps SDL's real-time pace), and no
// display, so that no message box can pop up, nor any speech-dispatcher speak the report.
void UseHeadlessSdl(const std::string& diskFile, int delayMs);

// Changes the working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace fixtures
