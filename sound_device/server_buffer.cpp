// Setting libpulse's latency variable around the opening of the device.
#include "sound_device/server_buffer.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kVariable = "PULSE_LATENCY_MSEC";

}  // namespace

PulseServerBuffer::PulseServerBuffer(const char* driver) {
#ifdef _WIN32
  (void)driver;
#else
  if (driver == nullptr || std::strcmp(driver, "pulseaudio") != 0 || std::getenv(kVariable) != nullptr)
    return;
  set_ = ::setenv(kVariable, std::to_string(kPulseServerBufferMs).c_str(), 0) == 0;
#endif
}

PulseServerBuffer::~PulseServerBuffer() {
#ifndef _WIN32
  if (set_) ::unsetenv(kVariable);
#endif
}

}  // namespace platform
