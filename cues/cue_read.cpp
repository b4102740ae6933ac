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
#include <filesystem>
#include <memory>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cues {

namespace {

using core::Refuse;

constexpr const char* kMissing = "there is no file of that name in the folder the game was started from";

// Reserves room for the whole file, reporting a failed allocation instead of throwing.
bool Reserve(std::vector<std::uint8_t>& bytes, std::uint64_t size, std::string& why) {
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Refuse("there is not enough memory to read it (" + Megabytes(size) + ")", why);
  }
  return true;
}

#ifdef _WIN32

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& why) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);  // follows links
  if (status.type() == std::filesystem::file_type::not_found) return Refuse(kMissing, why);
  if (error) return Refuse("the file cannot be examined (" + error.message() + ")", why);
  if (status.type() == std::filesystem::file_type::directory)
    return Refuse("it is a folder, not a sound file", why);
  if (status.type() != std::filesystem::file_type::regular)
    return Refuse("it is not an ordinary file, so it cannot be a sound file", why);
  const std::uint64_t size = std::filesystem::file_size(fileName, error);
  if (error) return Refuse("the file's size cannot be read (" + error.message() + ")", why);
  if (!CheckCueSize(size, why) || !Reserve(bytes, size, why)) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return Refuse(std::string("the file cannot be opened (") + std::strerror(errno) + ")", why);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (std::ferror(file.get())) return Refuse("the file cannot be read", why);
  bytes.resize(got);  // it may have shrunk since its size was read
  return true;
}

#else

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string OpenFailure(int error) {
  switch (error) {
    case ENOENT: return kMissing;
    case EACCES: return "the game is not allowed to read the file (permission denied)";
    case ELOOP: return "it is a symbolic link that leads round in a circle";
    default: return std::string("the file cannot be opened (") + std::strerror(error) + ")";
  }
}

bool ReadFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& why) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer that never comes.
  Descriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Refuse(OpenFailure(errno), why);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return Refuse(std::string("the file cannot be examined (") + std::strerror(errno) + ")", why);
  if (S_ISDIR(info.st_mode)) return Refuse("it is a folder, not a sound file", why);
  if (S_ISFIFO(info.st_mode)) return Refuse("it is a named pipe, not a sound file", why);
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return Refuse("it is a device, not a sound file", why);
  if (!S_ISREG(info.st_mode)) return Refuse("it is not an ordinary file, so it cannot be a sound file", why);
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (!CheckCueSize(size, why) || !Reserve(bytes, size, why)) return false;

  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(std::string("the file cannot be read (") + std::strerror(errno) + ")", why);
    if (n == 0) break;  // it has shrunk since fstat
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

#endif

}  // namespace

bool ReadCueFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::string& why) {
  bytes.clear();
  if (!ReadFile(fileName, bytes, why)) {
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace cues
