// The disk audio driver's output read from a named pipe as SDL writes it, so that a test can see
// every sample a device played without a file growing on disk.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace fixtures {

// Keeps what lies between the first and the last non-zero sample, so that silence before and
// after the cue costs no memory.
class PipeCapture {
 public:
  explicit PipeCapture(const std::string& path);
  ~PipeCapture() { Finish(); }
  PipeCapture(const PipeCapture&) = delete;
  PipeCapture& operator=(const PipeCapture&) = delete;
  // Call once the device is closed, which ends the stream.
  const std::vector<std::int16_t>& Finish();

 private:
  void Read();

  std::string path_;
  std::thread reader_;
  std::vector<std::int16_t> kept_;
};

// The samples without the silence before and after.
std::vector<std::int16_t> Trimmed(const std::vector<std::int16_t>& samples);

}  // namespace fixtures
