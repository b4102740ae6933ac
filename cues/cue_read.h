// Reads a cue file whole into memory without ever blocking on it: only a regular file is read
// (symbolic links are followed), and only up to the cue size limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cues {

// What tells one version of a file from another: while all of these stay the same, the file holds
// what it held when it was last read. (Windows has no inode: there it stays 0.)
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A cue file opened and checked, not yet read: a regular file within the cue size limit.
class OpenCueFile {
 public:
  OpenCueFile();
  ~OpenCueFile();
  OpenCueFile(const OpenCueFile&) = delete;
  OpenCueFile& operator=(const OpenCueFile&) = delete;

  // Opens the file called fileName, relative to the working directory, and checks it. False with
  // the reason, in words for the player, when it is missing, unreadable, not a regular file or
  // too big.
  [[nodiscard]] bool Open(const std::string& fileName, std::string& why);
  const FileIdentity& Identity() const { return identity_; }
  // Reads the opened file whole; false with the reason when that fails.
  [[nodiscard]] bool Read(std::vector<std::uint8_t>& bytes, std::string& why);

 private:
#ifdef _WIN32
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
#else
  int fd_ = -1;
#endif
  FileIdentity identity_;
};

// Opens, checks and reads the file called fileName as OpenCueFile does.
[[nodiscard]] bool ReadCueFile(const std::string& fileName, std::vector<std::uint8_t>& bytes,
                               std::string& why);

}  // namespace cues
