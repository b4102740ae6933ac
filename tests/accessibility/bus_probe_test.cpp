// How the session bus is found, as D-Bus clients find it, and that a bus which is not there is
// told promptly and quietly.
#include "accessibility/bus_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "tests/support/test_support.h"

namespace accessibility {
namespace {

// A listening Unix socket at path, closed with the object.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address was zeroed, so the path
    // always ends in a zero. A longer path would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // The chain stops at the first failure, so bind() is never called on a socket that was not
    // made. bind() also creates the socket's file at the path.
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
          listen(fd_, 1) == 0;
  }
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool Ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

TEST(SessionBusAddress, IsTheEnvironmentsElseTheUsersBusInTheRuntimeFolder) {
  fixtures::TempDir withSocket;
  // Declared after its folder, so it is closed before the folder object is destroyed.
  ListeningSocket bus(withSocket / "bus");
  ASSERT_TRUE(bus.Ok());
  fixtures::TempDir withFile;
  // A plain file under the right name: that something called "bus" exists is not enough to give an
  // address. The temporary stream is closed at the end of the statement.
  std::ofstream(withFile / "bus") << "not a socket";
  fixtures::TempDir empty;
  struct Case {
    const char* sessionAddress;
    const char* runtimeDir;
    std::string expected;
  };
  const Case cases[] = {
      {"unix:path=/somewhere/bus", withSocket.Path().c_str(), "unix:path=/somewhere/bus"},
      {nullptr, withSocket.Path().c_str(), "unix:path=" + (withSocket / "bus")},
      {"", withSocket.Path().c_str(), "unix:path=" + (withSocket / "bus")},
      {nullptr, withFile.Path().c_str(), ""},
      {nullptr, empty.Path().c_str(), ""},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // In the table an empty string gives the same result as an unset variable, for the address and
    // the folder alike. Null pointers are printed as "(unset)", since a null char* must not be
    // streamed.
    EXPECT_EQ(SessionBusAddress(c.sessionAddress, c.runtimeDir), c.expected)
        << (c.sessionAddress ? c.sessionAddress : "(unset)") << ", "
        << (c.runtimeDir ? c.runtimeDir : "(unset)");
  }
}

TEST(AccessibilityBusRuns, IsFalseAtOnceWhereThereIsNoSessionBus) {
  fixtures::TempDir nothing;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(AccessibilityBusRuns("", std::chrono::milliseconds(2000)));
  EXPECT_FALSE(AccessibilityBusRuns("unix:path=" + (nothing / "bus"), std::chrono::milliseconds(2000)));
  EXPECT_FALSE(AccessibilityBusRuns("not an address", std::chrono::milliseconds(2000)));
  // Three calls, each allowed 2000 ms, must end within 1000 ms together, so not one of them may
  // sit out its timeout: not for an empty address, a path with no socket, or text that is no
  // address.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace accessibility
