// Reading the disk driver's output from a named pipe.
#include "tests/support/pipe_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

PipeCapture::PipeCapture(const std::string& path) : path_(path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return;
  reader_ = std::thread([this] { Read(); });
}

const std::vector<std::int16_t>& PipeCapture::Finish() {
  if (!reader_.joinable()) return kept_;
  // Should SDL never have opened the pipe, a writer of our own releases the reader.
  const int releaser = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
  if (releaser >= 0) ::close(releaser);
  reader_.join();
  return kept_;
}

void PipeCapture::Read() {
  const int fd = ::open(path_.c_str(), O_RDONLY);  // waits for SDL to open it for writing
  if (fd < 0) return;
  std::int16_t buffer[4096];
  std::size_t zeros = 0;  // silent samples since the last sound, kept only if sound follows
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof *buffer; ++i) {
      if (buffer[i] == 0) {
        if (!kept_.empty()) ++zeros;
        continue;
      }
      kept_.insert(kept_.end(), zeros, 0);
      zeros = 0;
      kept_.push_back(buffer[i]);
    }
  }
  ::close(fd);
}

std::vector<std::int16_t> Trimmed(const std::vector<std::int16_t>& samples) {
  std::size_t first = 0;
  std::size_t last = samples.size();
  while (first < last && samples[first] == 0) ++first;
  while (last > first && samples[last - 1] == 0) --last;
  return {samples.begin() + static_cast<std::ptrdiff_t>(first),
          samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

}  // namespace fixtures
