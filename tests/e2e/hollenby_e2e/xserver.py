"""An Xvfb server on a free display, the windows on it as the X server sees them, and key presses
sent through it with xdotool."""

import os
import re
import subprocess
from dataclasses import dataclass

from .waiting import Failure, wait_until

SCREEN = (1024, 768)
FOCUS_HOLDER = "focus holder"


@dataclass(frozen=True)
class WindowInfo:
    wid: int
    x: int
    y: int
    width: int
    height: int
    viewable: bool


class XServer:
    def __init__(self, processes, log_dir, time_scale: float):
        read_fd, write_fd = os.pipe()
        with open(log_dir / "xvfb.log", "wb") as log:
            # -displayfd: the server picks a free display and writes its number once it is ready.
            self.server = processes.start("Xvfb", [
                "Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                "-nolisten", "tcp", "-noreset",
            ], pass_fds=(write_fd,), stdout=log, stderr=log)
        os.close(write_fd)
        number = self._read_display(read_fd, 20 * time_scale)
        self.display = f":{number}"
        self.env = {"DISPLAY": self.display}

    def _read_display(self, fd, timeout) -> str:
        os.set_blocking(fd, False)
        text = b""

        def got_line():
            nonlocal text
            try:
                text += os.read(fd, 64)
            except BlockingIOError:
                pass
            return text.endswith(b"\n")

        try:
            wait_until(got_line, timeout, "the X server to start", give_up=lambda: not self.server.running())
        finally:
            os.close(fd)
        return text.decode().strip()

    def run(self, *argv: str, check: bool = True) -> subprocess.CompletedProcess:
        env = dict(os.environ)
        env.update(self.env)
        done = subprocess.run(list(argv), env=env, capture_output=True, text=True, timeout=10)
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
        return done

    # --- windows -----------------------------------------------------------------------------

    def windows_named(self, name: str) -> list[WindowInfo]:
        """Every top-level window whose title is exactly name, mapped or not. (xdotool's search
        misses titles set only as UTF-8, as SDL's message box sets them.)"""
        tree = self.run("xwininfo", "-root", "-children").stdout
        infos = []
        for wid, title in re.findall(r"^\s*(0x[0-9a-f]+) \"((?:[^\"\\]|\\.)*)\":", tree, re.M):
            if title == name:
                info = self.window_info(int(wid, 16))
                if info is not None:
                    infos.append(info)
        return infos

    def window_info(self, wid: int) -> WindowInfo | None:
        shown = self.run("xwininfo", "-id", str(wid), check=False)
        if shown.returncode != 0:
            return None  # gone in the meantime
        field = dict(re.findall(r"^\s*([^:\n]+):\s*(.*)$", shown.stdout, re.M))
        return WindowInfo(wid, int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                          int(field["Width"]), int(field["Height"]),
                          field["Map State"] == "IsViewable")

    def wait_window(self, name: str, timeout: float, what: str, accept=lambda info: True,
                    give_up=None) -> WindowInfo:
        """Waits for a viewable window titled name that accept() takes."""
        def shown():
            return next((w for w in self.windows_named(name) if w.viewable and accept(w)), None)
        return wait_until(shown, timeout, what, give_up=give_up)

    def property_of(self, wid: int, prop: str) -> str:
        return self.run("xprop", "-id", str(wid), prop).stdout.strip()

    def focused_window(self) -> int:
        """The window that has the keyboard focus itself (not one found under the pointer)."""
        return int(self.run("xdotool", "getwindowfocus", "-f").stdout.strip())

    def focus(self, wid: int):
        self.run("xdotool", "windowfocus", "--sync", str(wid))

    def hold_focus_elsewhere(self, processes, time_scale: float) -> WindowInfo:
        """Opens a small window in a corner and gives it the keyboard focus, as a terminal that
        starts the game would hold it. (With no window manager the focus otherwise follows the
        pointer, which sits at the centre of the screen, where the game's window opens.)"""
        processes.start("focus holder", ["xev", "-geometry", "40x40+0+0", "-name", FOCUS_HOLDER],
                        env={**os.environ, **self.env}, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        holder = self.wait_window(FOCUS_HOLDER, 10 * time_scale, "the focus holder's window")
        self.focus(holder.wid)
        return holder

    # --- keys --------------------------------------------------------------------------------

    def key(self, keysym: str):
        """Presses and releases a key in one go: the X server gets both at once, so that no
        auto-repeat can come between them however slowly this machine runs."""
        self._xdotool_key("key", keysym)

    def key_down(self, keysym: str):
        self._xdotool_key("keydown", keysym)

    def key_up(self, keysym: str):
        self._xdotool_key("keyup", keysym)

    def _xdotool_key(self, action: str, keysym: str):
        done = self.run("xdotool", action, "--delay", "0", keysym)
        if done.stderr.strip():  # an unknown key name is only warned about
            raise Failure(f"xdotool {action} {keysym}: {done.stderr.strip()}")
