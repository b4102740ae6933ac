// One game per player on the session bus, as desktop programs do it: the first start owns the
// well-known name (the game's app id) and answers org.freedesktop.Application's Activate on the
// object path made from it; a later start finds the name taken, calls Activate on its owner
// with its launcher's activation token and ends. libdbus, as SDL itself uses: a plain
// connection read and dispatched only when the bus has something, never a main loop of its own.
#include <dbus/dbus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "single_instance/bus_listener.h"
#include "single_instance/single_instance.h"

namespace single_instance {

namespace {

constexpr const char* kApplication = "org.freedesktop.Application";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
// How long a start waits for the bus, and for the running game to answer its Activate: the
// running game answers from its event loop, which a start of its own (SDL, the window) keeps
// busy for a few hundred milliseconds at most.
constexpr int kBusMs = 1000;
constexpr int kAnswerMs = 900;

constexpr const char* kIntrospection = DBUS_INTROSPECT_1_0_XML_DOCTYPE_DECL_NODE
    "<node>\n"
    " <interface name=\"org.freedesktop.Application\">\n"
    "  <method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg type=\"s\" name=\"xml_data\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

struct ErrorHolder {
  DBusError error;
  ErrorHolder() { dbus_error_init(&error); }
  ~ErrorHolder() { dbus_error_free(&error); }
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  bool Is(const char* name) const { return dbus_error_has_name(&error, name) != 0; }
};

struct MessageRef {
  DBusMessage* message;
  explicit MessageRef(DBusMessage* m) : message(m) {}
  ~MessageRef() {
    if (message != nullptr) dbus_message_unref(message);
  }
  MessageRef(const MessageRef&) = delete;
  MessageRef& operator=(const MessageRef&) = delete;
};

struct Connection {
  DBusConnection* bus = nullptr;
  Connection() = default;
  ~Connection() {
    if (bus == nullptr) return;
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

// "org.hollenby.Hollenby" -> "/org/hollenby/Hollenby", as org.freedesktop.Application has it.
std::string ObjectPath(const std::string& appId) {
  std::string path = "/" + appId;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

void Warn(const std::string& caption, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), what.c_str());
  std::fflush(stderr);
}

// The token this start's launcher gave it: on Wayland XDG_ACTIVATION_TOKEN, on X11
// DESKTOP_STARTUP_ID (whose "_TIME" part dates the start).
std::string LaunchToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool AppendEntry(DBusMessageIter& dict, const char* key, const std::string& value) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  const char* text = value.c_str();
  return dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant) &&
         dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text) &&
         dbus_message_iter_close_container(&entry, &variant) &&
         dbus_message_iter_close_container(&dict, &entry);
}

// Activate's platform_data: the token under both names desktop programs read it by.
bool AppendPlatformData(DBusMessage* message, const std::string& token) {
  DBusMessageIter args;
  DBusMessageIter dict;
  dbus_message_iter_init_append(message, &args);
  if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
  if (!token.empty() &&
      (!AppendEntry(dict, "activation-token", token) || !AppendEntry(dict, "desktop-startup-id", token))) {
    return false;
  }
  return dbus_message_iter_close_container(&args, &dict) != 0;
}

// The token in an Activate's platform_data, empty when it carries none.
std::string TokenIn(DBusMessage* message) {
  DBusMessageIter args;
  DBusMessageIter dict;
  if (!dbus_message_iter_init(message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
    return {};
  std::string found;
  for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) continue;
    const char* value = nullptr;
    dbus_message_iter_get_basic(&variant, &value);
    const std::string name = key;
    // The Wayland token wins over the X11 one where a launcher gave both.
    if (name == "activation-token" || (name == "desktop-startup-id" && found.empty())) found = value;
  }
  return found;
}

// The session bus the desktop names in the environment, as every program of the session
// inherits it; never libdbus's guesses without one (its autolaunch would start a bus for the
// game alone, and a sound server's private bus in XDG_RUNTIME_DIR is no session's).
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr ? address : "";
}

enum class NameAnswer { kOurs, kTaken, kFailed };

NameAnswer RequestName(DBusConnection* bus, const std::string& appId, std::string& why) {
  MessageRef request(
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName"));
  const char* name = appId.c_str();
  const dbus_uint32_t flags = DBUS_NAME_FLAG_DO_NOT_QUEUE;
  if (request.message == nullptr || !dbus_message_append_args(request.message, DBUS_TYPE_STRING, &name,
                                                              DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID)) {
    why = "out of memory";
    return NameAnswer::kFailed;
  }
  ErrorHolder error;
  MessageRef reply(dbus_connection_send_with_reply_and_block(bus, request.message, kBusMs, &error.error));
  dbus_uint32_t answer = 0;
  if (reply.message == nullptr ||
      !dbus_message_get_args(reply.message, &error.error, DBUS_TYPE_UINT32, &answer, DBUS_TYPE_INVALID)) {
    why = std::string("RequestName: ") + (error.error.message != nullptr ? error.error.message : "no answer");
    return NameAnswer::kFailed;
  }
  if (answer == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || answer == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
    return NameAnswer::kOurs;
  return NameAnswer::kTaken;
}

enum class ActivateAnswer { kDone, kNobody, kNoAnswer };

ActivateAnswer ActivateRunning(DBusConnection* bus, const std::string& appId, std::string& why) {
  MessageRef call(
      dbus_message_new_method_call(appId.c_str(), ObjectPath(appId).c_str(), kApplication, "Activate"));
  if (call.message == nullptr || !AppendPlatformData(call.message, LaunchToken())) {
    why = "out of memory";
    return ActivateAnswer::kNoAnswer;
  }
  ErrorHolder error;
  MessageRef reply(dbus_connection_send_with_reply_and_block(bus, call.message, kAnswerMs, &error.error));
  if (reply.message != nullptr) return ActivateAnswer::kDone;
  // The running game ended between the name's request and the call.
  if (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER))
    return ActivateAnswer::kNobody;
  why = std::string("Activate: ") + (error.error.message != nullptr ? error.error.message : "no answer");
  return ActivateAnswer::kNoAnswer;
}

}  // namespace

struct Instance::Impl {
  Connection connection;
  std::string path;
  std::string caption;
  std::vector<std::string> requests;  // the tokens of the Activate calls dispatched, in order
  BusListener listener;
  bool listening = false;

  static DBusHandlerResult Handle(DBusConnection* bus, DBusMessage* message, void* self) {
    auto& impl = *static_cast<Impl*>(self);
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    MessageRef reply(nullptr);
    if (dbus_message_is_method_call(message, kApplication, "Activate")) {
      impl.requests.push_back(TokenIn(message));
      reply.message = dbus_message_new_method_return(message);
    } else if (dbus_message_is_method_call(message, kIntrospectable, "Introspect")) {
      reply.message = dbus_message_new_method_return(message);
      const char* xml = kIntrospection;
      if (reply.message != nullptr)
        dbus_message_append_args(reply.message, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    } else {
      reply.message =
          dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "The game offers only Activate");
    }
    if (reply.message == nullptr) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    if (!dbus_message_get_no_reply(message)) dbus_connection_send(bus, reply.message, nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
};

Instance::Instance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Instance::~Instance() = default;  // the listener stops before the connection, and the name, go

Claim ClaimGame(const std::string& appId, const std::string& caption) {
  Claim claim;
  ErrorHolder error;
  // A private connection: the game alone reads it, and it closes when the game lets go. Without
  // a session bus (a bare X session, a console) every start runs, as it always has.
  auto impl = std::make_unique<Instance::Impl>();
  impl->caption = caption;
  impl->path = ObjectPath(appId);
  const std::string address = SessionBusAddress();
  if (address.empty()) return claim;
  impl->connection.bus = dbus_connection_open_private(address.c_str(), &error.error);
  if (impl->connection.bus == nullptr) return claim;
  DBusConnection* bus = impl->connection.bus;
  if (!dbus_bus_register(bus, &error.error)) return claim;
  // libdbus would otherwise end the whole game when the bus goes away under it.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  static const DBusObjectPathVTable kVtable = {nullptr, &Instance::Impl::Handle, nullptr, nullptr, nullptr,
                                               nullptr};
  if (!dbus_connection_register_object_path(bus, impl->path.c_str(), &kVtable, impl.get())) {
    Warn(caption, "cannot answer other starts on the session bus: out of memory");
    return claim;
  }
  // Twice at most: the running game may end between this start's request and its Activate.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string why;
    const NameAnswer name = RequestName(bus, appId, why);
    if (name == NameAnswer::kOurs) {
      claim.holding = std::make_unique<Instance>(std::move(impl));
      return claim;
    }
    if (name == NameAnswer::kFailed) {
      Warn(caption, "runs without claiming its name on the session bus: " + why);
      return claim;
    }
    const ActivateAnswer activated = ActivateRunning(bus, appId, why);
    if (activated == ActivateAnswer::kNobody) continue;
    // A running game that did not answer in time still runs: this start says nothing and ends,
    // as it would have after an answer, rather than talk over it.
    claim.anotherRuns = true;
    return claim;
  }
  return claim;  // the name came and went under it twice: run, as without a bus
}

bool Instance::Listen(std::function<void()> wake, std::string& why) {
  int fd = -1;
  if (!dbus_connection_get_unix_fd(impl_->connection.bus, &fd)) {
    why = "the session bus connection has no descriptor";
    return false;
  }
  impl_->listening = impl_->listener.Start(fd, std::move(wake), why);
  return impl_->listening;
}

void Instance::Answer(const BringForward& bringForward) {
  DBusConnection* bus = impl_->connection.bus;
  // Reads what is there and sends what is queued, waiting for neither.
  const bool connected = dbus_connection_read_write(bus, 0) != 0;
  while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  dbus_connection_read_write(bus, 0);  // the replies the dispatch queued
  std::vector<std::string> requests;
  requests.swap(impl_->requests);
  for (const auto& token : requests) bringForward(token);
  if (connected && impl_->listening) impl_->listener.Rearm();
}

}  // namespace single_instance
