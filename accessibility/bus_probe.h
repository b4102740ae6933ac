// Whether the desktop runs an accessibility bus, asked of the session bus without starting one.
#pragma once

#include <chrono>
#include <string>

namespace accessibility {

// The session bus's address as D-Bus clients find it: the environment's, else the user's bus
// in the runtime folder; empty where there is none. Read from the environment given (the
// values of DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR, null where unset).
std::string SessionBusAddress(const char* sessionAddress, const char* runtimeDir);

// True when the accessibility bus's launcher answers on that session bus within the limit.
// Never activates the launcher, and never autolaunches a session bus: a desktop without a
// screen reader's bus is left as it is.
bool AccessibilityBusRuns(const std::string& sessionAddress, std::chrono::milliseconds limit);

}  // namespace accessibility
