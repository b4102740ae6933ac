// Opening a cue safely: on POSIX without blocking (a named pipe would otherwise hang the game),
// then fstat on the very descriptor that is read; on Windows a status check, then stdio.
#include "cues/cue_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/refuse.h"
#include "cues/riff_wave.h"

#ifdef _WIN32
#include <chrono>
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cues {

namespace {

using core::Refuse;

// Reads a whole cue file into memory, refusing whatever is not a regular file of acceptable size.
// Open examines the file and records its size and time in identity_; Read then uses that size for
// its buffer, so it needs a successful Open first. The platform decides which pair of the two is
// built, and ReadCueFile runs them in order. Each failure returns false with a reason in why.
constexpr const char* kMissing = "there is no file of that name in the folder the game was started from";

// Reserves room for the whole file, reporting a failed allocation instead of throwing.
bool Reserve(std::vector<std::uint8_t>& bytes, std::uint64_t size, std::string& why) {
  try {
    // Resized, not merely reserved, because the readers write straight into data() and take size()
    // as their limit.
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Refuse("there is not enough memory to read it (" + Megabytes(size) + ")", why);
  }
  return true;
}

#ifndef _WIN32
// Words the common causes for the player; other errors fall back on the system's own text.
std::string OpenFailure(int error) {
  switch (error) {
    case ENOENT: return kMissing;
    case EACCES: return "the game is not allowed to read the file (permission denied)";
    case ELOOP: return "it is a symbolic link that leads round in a circle";
    default: return std::string("the file cannot be opened (") + std::strerror(error) + ")";
  }
}
#endif

}  // namespace

#ifdef _WIN32

OpenCueFile::OpenCueFile() = default;
OpenCueFile::~OpenCueFile() = default;

bool OpenCueFile::Open(const std::string& fileName, std::string& why) {
  // Closes the file of an earlier Open, so a refusal below leaves none open.
  file_.reset();
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);  // follows links
  // Tested before error, which may be set for a missing file too and would give a vaguer reason.
  if (status.type() == std::filesystem::file_type::not_found) return Refuse(kMissing, why);
  if (error) return Refuse("the file cannot be examined (" + error.message() + ")", why);
  if (status.type() == std::filesystem::file_type::directory)
    return Refuse("it is a folder, not a sound file", why);
  if (status.type() != std::filesystem::file_type::regular)
    return Refuse("it is not an ordinary file, so it cannot be a sound file", why);
  const std::uint64_t size = std::filesystem::file_size(fileName, error);
  if (error) return Refuse("the file's size cannot be read (" + error.message() + ")", why);
  const auto modified = std::filesystem::last_write_time(fileName, error);
  if (error) return Refuse("the file's time cannot be read (" + error.message() + ")", why);
  // Checked before the file is opened, and so before Read sets memory aside for it.
  if (!CheckCueSize(size, why)) return false;
  file_.reset(std::fopen(fileName.c_str(), "rb"));
  if (!file_) return Refuse(std::string("the file cannot be opened (") + std::strerror(errno) + ")", why);
  // The first two fields, device and inode in the POSIX version, are zero here, so size and time
  // alone tell files apart.
  identity_ = {0, 0, size,
               std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()};
  return true;
}

bool OpenCueFile::Read(std::vector<std::uint8_t>& bytes, std::string& why) {
  if (!Reserve(bytes, identity_.size, why)) return false;
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file_.get());
  // A short count can mean the end of the file or an error; only ferror tells them apart.
  if (std::ferror(file_.get())) return Refuse("the file cannot be read", why);
  bytes.resize(got);  // it may have shrunk since its size was read
  return true;
}

#else

OpenCueFile::OpenCueFile() = default;

OpenCueFile::~OpenCueFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OpenCueFile::Open(const std::string& fileName, std::string& why) {
  // The object can be reused: an earlier descriptor is closed before fd_ is overwritten, or it
  // would leak.
  if (fd_ >= 0) ::close(fd_);
  // O_NONBLOCK: opening a named pipe must not wait for a writer that never comes.
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return Refuse(OpenFailure(errno), why);
  struct stat info {};
  // Asks about the open descriptor, not the name, so the answer holds for the file Read will use
  // even if the name is replaced meanwhile. After a refusal the descriptor stays open until the
  // next Open or the destructor.
  if (::fstat(fd_, &info) != 0)
    return Refuse(std::string("the file cannot be examined (") + std::strerror(errno) + ")", why);
  // A folder can be opened read-only without an error, so it has to be caught here.
  if (S_ISDIR(info.st_mode)) return Refuse("it is a folder, not a sound file", why);
  if (S_ISFIFO(info.st_mode)) return Refuse("it is a named pipe, not a sound file", why);
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return Refuse("it is a device, not a sound file", why);
  if (!S_ISREG(info.st_mode)) return Refuse("it is not an ordinary file, so it cannot be a sound file", why);
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (!CheckCueSize(size, why)) return false;
  // Device and inode identify the file, size and time its contents. The time is in nanoseconds: 2
  // s and 5 ns become 2,000,000,005.
  identity_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), size,
               static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  return true;
}

bool OpenCueFile::Read(std::vector<std::uint8_t>& bytes, std::string& why) {
  if (!Reserve(bytes, identity_.size, why)) return false;
  std::size_t got = 0;
  // One read may return less than asked, so the loop goes on from got until the buffer is full or
  // the file ends.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd_, bytes.data() + got, bytes.size() - got);
    // A signal interrupted the call before any data arrived; this is no failure, so it tries
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(std::string("the file cannot be read (") + std::strerror(errno) + ")", why);
    if (n == 0) break;  // it has shrunk since fstat
    got += static_cast<std::size_t>(n);
  }
  // Trims the unread tail. A file that has grown is cut at the checked size: 100 bytes at Open and
  // 150 now still gives 100.
  bytes.resize(got);
  return true;
}

#endif

bool ReadCueFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& why) {
  bytes.clear();
  OpenCueFile file;
  // Read is skipped when Open fails, so why keeps the first reason; the local file object closes
  // the file on every return.
  if (!file.Open(fileName, why) || !file.Read(bytes, why)) {
    // A failed Read can leave a full-sized, partly filled buffer, which the caller must not
    // mistake for a cue.
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace cues
