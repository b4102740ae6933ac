"""A headless mutter or gnome-shell on Wayland, and keys pressed through its remote-desktop
interface, which reaches Wayland programs as the player's keyboard does (XTest does not)."""

import time
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402

REMOTE = "org.gnome.Mutter.RemoteDesktop"
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Up": 0xFF52, "Down": 0xFF54, "Super_L": 0xFFEB}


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
