/*
 * Finds the session bus's address from the given environment values, then asks that bus, over a
 * private connection, where the accessibility bus is. The first function's result feeds the
 * second, where an empty string means no bus and ends the check at once. The second blocks its
 * caller while it connects and waits for the reply, and turns a failure into plain false.
 */
#include "accessibility/bus_probe.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include "accessibility/glib_owned.h"

namespace accessibility {

std::string SessionBusAddress(const char* sessionAddress, const char* runtimeDir) {
  if (sessionAddress != nullptr && sessionAddress[0] != '\0') return sessionAddress;
  if (runtimeDir == nullptr || runtimeDir[0] == '\0') return {};
  const std::string socket = std::string(runtimeDir) + "/bus";
  struct stat found {};
  if (stat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)) return {};
  // A comma or semicolon in the path would otherwise be read as address syntax. A runtimeDir of
  // /run/user/1000 gives unix:path=/run/user/1000/bus.
  OwnedString escaped(g_dbus_address_escape_value(socket.c_str()));
  return std::string("unix:path=") + escaped.get();
}

bool AccessibilityBusRuns(const std::string& sessionAddress, std::chrono::milliseconds limit) {
  if (sessionAddress.empty()) return false;
  GError* failed = nullptr;
  // A connection of our own, not GLib's shared one, so that it closes with this check.
  Owned<GDBusConnection> session(g_dbus_connection_new_for_address_sync(
      sessionAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failed));
  OwnedError connectError(failed);
  if (!session) return false;
  failed = nullptr;
  // GIO checks the reply against "(s)", so one of another shape comes back as null with an error
  // and never reaches the unpacking below.
  OwnedVariant reply(g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus",
                                                 "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                 G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                 static_cast<gint>(limit.count()), nullptr, &failed));
  OwnedError callError(failed);
  (void)g_dbus_connection_close_sync(session.get(), nullptr, nullptr);
  if (!reply) return false;
  const gchar* address = nullptr;
  // "&s" borrows the string from reply, so address is valid only while reply lives and must not be
  // freed.
  g_variant_get(reply.get(), "(&s)", &address);
  return address != nullptr && address[0] != '\0';
}

}  // namespace accessibility
