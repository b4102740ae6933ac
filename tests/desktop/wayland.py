"""A headless mutter or gnome-shell on Wayland, and keys pressed through its remote-desktop
interface, which reaches Wayland programs as the player's keyboard does (XTest does not)."""

import subprocess
import time
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402

REMOTE = "org.gnome.Mutter.RemoteDesktop"
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Up": 0xFF52, "Down": 0xFF54, "Super_L": 0xFFEB, "BackSpace": 0xFF08,
           "Alt_L": 0xFFE9, "Tab": 0xFF09, "F2": 0xFFBF}
KEY_LEFTALT, KEY_TAB = 56, 15  # linux/input-event-codes.h
KEY_HELD = 0.1  # seconds between one change of a key and the next, as a hand presses them


class Compositor:
    def __init__(self, desktop, argv: list[str], display: str = "wayland-hollenby", name: str = "compositor"):
        self.display = display
        self.process = desktop.start(name, argv + ["--wayland-display", display])
        socket = Path(desktop.env["XDG_RUNTIME_DIR"]) / display
        wait_until(socket.exists, 30, f"{name} to open {display}",
                   give_up=lambda: not self.process.running())
        self.bus = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        # One remote-desktop session for every key: a session made per key reaches the shell but
        # not the programs.
        self.session = wait_until(self._create_session, 30, "the remote-desktop interface",
                                  give_up=lambda: not self.process.running())
        self.call(self.session, f"{REMOTE}.Session", "Start")

    def call(self, path: str, interface: str, method: str, args=None, reply: str | None = None,
             bus_name: str = REMOTE):
        result = self.bus.call_sync(bus_name, path, interface, method, args,
                                    GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result is not None else None

    def _create_session(self):
        try:
            return self.call("/org/gnome/Mutter/RemoteDesktop", REMOTE, "CreateSession", reply="(o)")[0]
        except GLib.Error:
            return None  # not on the bus yet

    def key(self, name: str):
        for pressed in (True, False):
            self.call(self.session, f"{REMOTE}.Session", "NotifyKeyboardKeysym",
                      GLib.Variant("(ub)", (KEYSYMS[name], pressed)))

    def chord(self, *names: str):
        """Presses the keys down in order and lets them go in reverse, as Alt+F2 is typed."""
        for name in names:
            self.call(self.session, f"{REMOTE}.Session", "NotifyKeyboardKeysym",
                      GLib.Variant("(ub)", (KEYSYMS[name], True)))
        for name in reversed(names):
            self.call(self.session, f"{REMOTE}.Session", "NotifyKeyboardKeysym",
                      GLib.Variant("(ub)", (KEYSYMS[name], False)))

    def alt_tab(self):
        """Alt+Tab as a player presses it: Alt held while Tab goes down and up, each key held
        for as long as a hand holds it; the shell's switcher takes the keyboard meanwhile."""
        # By the keys' evdev codes: the switcher ends when it sees Alt go up, which a release
        # sent by keysym does not show it.
        for code, pressed in ((KEY_LEFTALT, True), (KEY_TAB, True), (KEY_TAB, False), (KEY_LEFTALT, False)):
            self.call(self.session, f"{REMOTE}.Session", "NotifyKeyboardKeycode",
                      GLib.Variant("(ub)", (code, pressed)))
            time.sleep(KEY_HELD)

    def escape_until_ended(self, desktop, game, timeout: float = 15.0):
        """Presses Escape every half second until the game ends: it can only end with status 0
        once its window is on the screen with the keyboard's focus. Fails after timeout."""
        deadline = time.monotonic() + timeout
        presses = 0
        while game.running():
            if time.monotonic() > deadline:
                raise Failure(f"{presses} presses of Escape in {timeout:.0f} s did not reach the game:\n"
                              + desktop.game_stderr())
            self.key("Escape")
            presses += 1
            game.wait_end(0.5)
        if game.status != 0:
            raise Failure(f"the game ended with status {game.status}, not 0:\n{desktop.game_stderr()}")
        return presses


class Shell(Compositor):
    """gnome-shell, headless on Wayland with XWayland, as Debian 12's default session runs."""

    def __init__(self, desktop, env: dict[str, str]):
        # gnome-shell wants a system bus too; a second session bus stands in for it.
        system = desktop.processes.start("system bus", [
            "dbus-daemon", "--session", "--nofork", "--print-address=1",
            f"--address=unix:path={desktop.env['XDG_RUNTIME_DIR']}/system-bus"], env=desktop.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        desktop.env["DBUS_SYSTEM_BUS_ADDRESS"] = system.popen.stdout.readline().strip()
        desktop.env.update(env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        desktop.start("accessibility bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        super().__init__(desktop, ["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1024x768"],
                         name="gnome-shell")
        # The shell tells its windows only to callers it knows, the desktop portal among them.
        owned = self.call("/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", ("org.freedesktop.impl.portal.desktop.gnome", 4)), "(u)",
                          bus_name="org.freedesktop.DBus")[0]
        if owned != 1:
            raise Failure(f"could not stand in for the desktop portal (RequestName gave {owned})")

    def windows(self) -> list[dict]:
        return list(self.call("/org/gnome/Shell/Introspect", "org.gnome.Shell.Introspect", "GetWindows",
                              reply="(a{ta{sv}})", bus_name="org.gnome.Shell")[0].values())

    def type_text(self, text: str):
        for letter in text:
            for pressed in (True, False):
                self.call(self.session, f"{REMOTE}.Session", "NotifyKeyboardKeysym",
                          GLib.Variant("(ub)", (ord(letter), pressed)))

    def overview_shown(self) -> bool:
        return bool(self.call("/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")), "(v)",
                              bus_name="org.gnome.Shell")[0])
