#!/usr/bin/env python3
"""The game on the desktops players log into, through the real program: X11 window managers
settled before the game and started in the same instant as it, one that never maps anything,
SDL's Wayland driver under mutter, and GNOME on Wayland. In every case the player's keys must
reach the game: Escape ends it with status 0. Sound goes to SDL's dummy driver, speech nowhere.

    desktop_test.py --build-dir build CASE [--runs N]     (--list names the cases)
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, replace
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from hollenby_e2e.processes import ProcessSet  # noqa: E402
from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402
from hollenby_e2e.xserver import XServer  # noqa: E402

from wayland import Compositor, Shell  # noqa: E402

GAME_TITLE = "Hollenby"
APP_ID = "org.hollenby.Hollenby"
SHOW_LIMIT_S = 5  # how long the game gives a window manager to show its window


@dataclass(frozen=True)
class Manager:
    argv: list[str]
    reparents: bool = True  # frames the game's window in one of its own
    complains: str | None = None  # the class of a box it opens by itself at start, once


MANAGERS = {
    "openbox": Manager(["openbox", "--sm-disable"]),
    "fluxbox": Manager(["fluxbox"], complains="xmessage"),
    "xfwm4": Manager(["xfwm4", "--sm-client-disable"]),
    "icewm": Manager(["icewm"]),
    "metacity": Manager(["metacity", "--sm-disable"]),
}


class Desktop:
    """A private home, session bus and runtime folder, and the programs started in them."""

    def __init__(self, out: Path):
        self.out = out
        self.out.mkdir(parents=True, exist_ok=True)
        self.home = Path(tempfile.mkdtemp(prefix="hollenby-desktop-"))
        self.processes = ProcessSet()
        runtime = self.home / "run"
        runtime.mkdir(mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SDL_VIDEODRIVER")}
        self.env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(runtime),
                        XDG_CONFIG_HOME=str(self.home / ".config"), XDG_CACHE_HOME=str(self.home / ".cache"),
                        XDG_DATA_HOME=str(self.home / ".local/share"))
        # fluxbox's wallpaper script complains in a box of its own, which takes the focus, when
        # no wallpaper setter is installed; the harness closes it (Manager.complains).
        (self.home / ".fluxbox").mkdir()
        (self.home / ".config").mkdir()
        self.x: XServer | None = None

    def close(self):
        self.processes.stop_all()
        subprocess.run(["rm", "-rf", str(self.home)], check=False)

    def session_bus(self):
        bus = self.processes.start("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--print-address=1",
            f"--address=unix:path={self.env['XDG_RUNTIME_DIR']}/bus"], env=self.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.popen.stdout.readline().strip()

    def start_x(self):
        self.session_bus()  # some window managers want one
        self.x = XServer(self.processes, self.out, 1.0)
        self.env.update(self.x.env)

    def start_manager(self, name: str):
        return self.start(name, MANAGERS[name].argv)

    def start(self, name: str, argv: list[str], **env):
        log = open(self.out / f"{name}.log", "wb")
        return self.processes.start(name, argv, env={**self.env, **env}, stdout=log, stderr=log)

    def start_game(self, build: Path, **env):
        # The game's report of a failure finds no speech-dispatcher to reach or start here.
        quiet = dict(SDL_AUDIODRIVER="dummy", SPEECHD_ADDRESS=f"unix_socket:{self.home}/no-speech.sock",
                     SPEECHD_CMD=str(self.home / "no-speech-dispatcher"))
        log = open(self.out / "game.stderr", "wb")
        return self.processes.start("game", [str(build / "hollenby")], cwd=build / "cues",
                                    env={**self.env, **quiet, **env}, stdout=subprocess.DEVNULL, stderr=log)

    def game_stderr(self) -> str:
        return (self.out / "game.stderr").read_text(errors="replace")

    # --- X11 -------------------------------------------------------------------------------

    def window_manager_running(self) -> bool:
        done = self.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in done.stdout

    def game_window(self, game):
        # Framed by a window manager, it is no longer among the root window's children.
        tree = self.x.run("xwininfo", "-root", "-tree", check=False)
        if tree.returncode != 0:
            return None  # a window went while xwininfo walked the tree: look again
        tree = tree.stdout
        named = re.findall(r"^\s*(0x[0-9a-f]+) \"" + GAME_TITLE + r"\":", tree, re.M)
        found = [w for w in (self.x.window_info(int(wid, 16)) for wid in named) if w is not None and w.viewable]
        if not found and not game.running():
            raise Failure(f"the game ended (status {game.status}) before its window showed:\n{self.game_stderr()}")
        return found[0] if found else None

    def focus_now(self) -> str:
        """Where the keys go now, for a failure's message (on Wayland: nowhere to ask)."""
        if self.x is None:
            return "the focus is the compositor's to tell"
        wid = self.x.focused_window()
        named = self.x.run("xprop", "-id", str(wid), "WM_CLASS", "WM_NAME", check=False).stdout.strip()
        return f"the focus is on window {wid:#x} ({named or 'no such window'})"

    def close_complaint(self, manager: Manager):
        """Closes the box a window manager opens at its start, as a player would press its OK;
        it is no part of what is checked, and it holds the focus until closed."""
        if manager.complains is None:
            return

        def box():
            found = self.x.run("xdotool", "search", "--class", manager.complains, check=False).stdout.split()
            return found[0] if found else None

        self.x.run("xkill", "-id", wait_until(box, 10, f"the {manager.complains} box of the window manager"))

    def framed(self, wid: int) -> bool:
        tree = self.x.run("xwininfo", "-id", str(wid), "-tree").stdout
        return "Parent window id: " in tree and "(the root window)" not in tree.split("Parent window id: ")[1].split("\n")[0]


def expect_escape_ends(desktop: Desktop, game, press, timeout: float = 5.0):
    """Escape reaches the game: it ends at once, status 0."""
    press()
    if not game.wait_end(timeout):
        raise Failure(f"Escape did not reach the game: it still runs {timeout:.0f} s later; "
                      f"{desktop.focus_now()}\n{desktop.game_stderr()}")
    if game.status != 0:
        raise Failure(f"the game ended with status {game.status}, not 0:\n{desktop.game_stderr()}")


def x11_game_takes_the_keys(desktop: Desktop, game, manager: Manager | None):
    """The game's window shows, carries the app id as its class, takes the focus once the window
    manager has framed it, and Escape pressed through the X server ends the game."""
    window = wait_until(lambda: desktop.game_window(game), 10, "the game's window to show")
    wm_class = desktop.x.run("xprop", "-id", str(window.wid), "WM_CLASS", check=False).stdout.strip()
    if wm_class != f'WM_CLASS(STRING) = "{APP_ID}", "{APP_ID}"':
        raise Failure(f"the game's window class is {wm_class!r}, not {APP_ID!r}")
    if manager is not None:
        wait_until(desktop.window_manager_running, 10, "the window manager to run")
        desktop.close_complaint(manager)
        if manager.reparents:
            wait_until(lambda: desktop.framed(window.wid), 10, "the window manager to frame the game's window")
    wait_until(lambda: desktop.x.focused_window() == window.wid, 10, "the game's window to have the focus",
               explain=desktop.focus_now)
    expect_escape_ends(desktop, game, lambda: desktop.x.key("Escape"))


def settled(name: str):
    def run(desktop: Desktop, build: Path):
        desktop.start_x()
        desktop.start_manager(name)
        wait_until(desktop.window_manager_running, 10, f"{name} to run")
        desktop.close_complaint(MANAGERS[name])
        x11_game_takes_the_keys(desktop, desktop.start_game(build), replace(MANAGERS[name], complains=None))
    return run


def racing(name: str):
    def run(desktop: Desktop, build: Path):
        desktop.start_x()
        # As a session's autostart does: both in the same instant, the window manager first.
        desktop.start_manager(name)
        game = desktop.start_game(build)
        x11_game_takes_the_keys(desktop, game, MANAGERS[name])
    return run


def no_window_manager(desktop: Desktop, build: Path):
    desktop.start_x()
    x11_game_takes_the_keys(desktop, desktop.start_game(build), None)


def never_mapped(desktop: Desktop, build: Path):
    """A window manager that maps nothing: the game reports that its window could not be shown
    and ends with status 1 within a few seconds, instead of waiting for ever."""
    desktop.start_x()
    fixture = desktop.processes.start("never_maps", [str(build / "tests/desktop/never_maps")],
                                      env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if fixture.popen.stdout.readline().strip() != b"ready":
        raise Failure("the never-mapping window manager did not start")
    started = time.monotonic()
    game = desktop.start_game(build)
    if not game.wait_end(SHOW_LIMIT_S + 5):
        raise Failure(f"the game still waits for its window {SHOW_LIMIT_S + 5} s later")
    took = time.monotonic() - started
    stderr = desktop.game_stderr()
    report = f"Hollenby: Cannot show the window: the window manager did not map it within {SHOW_LIMIT_S} s"
    if game.status != 1 or report not in stderr:
        raise Failure(f"expected status 1 and {report!r}; got status {game.status}:\n{stderr}")
    if took < SHOW_LIMIT_S:
        raise Failure(f"the game gave up after {took:.1f} s, before the window manager's {SHOW_LIMIT_S} s were up")
    print(f"reported and ended after {took:.1f} s")


def display_lost(desktop: Desktop, build: Path):
    """The X server drops the game's connection (xkill, as a session ending may): the game
    reports it, as every fatal failure, and ends with status 1 instead of Xlib's bare exit."""
    desktop.start_x()
    game = desktop.start_game(build)
    window = wait_until(lambda: desktop.game_window(game), 10, "the game's window to show")
    desktop.x.run("xkill", "-id", str(window.wid))
    if not game.wait_end(10):
        raise Failure("the game still runs 10 s after its display connection went")
    report = f"Hollenby: The display was lost: the connection to X server {desktop.x.display} was closed."
    if game.status != 1 or report not in desktop.game_stderr():
        raise Failure(f"expected status 1 and {report!r}; got status {game.status}:\n{desktop.game_stderr()}")


def wayland_leaks_unchecked() -> dict[str, str]:
    """In the sanitizer build: SDL's Wayland driver, and the EGL driver and decoration plugin it
    loads and unloads, leave allocations at exit that LeakSanitizer reports without a name to
    suppress them by. On Wayland the game runs without the leak check, the rest of the
    sanitizers on; every X11 case keeps it. Without it, allocation stacks are taken the fast way
    again: Mesa's JIT registers its code's unwind tables with libgcc, which allocates while
    holding the lock its unwinder takes, so a whole stack taken at that allocation deadlocks."""
    options = os.environ.get("ASAN_OPTIONS")
    return {"ASAN_OPTIONS": options + ":detect_leaks=0:fast_unwind_on_malloc=1"} if options else {}


def wayland_driver(desktop: Desktop, build: Path):
    """SDL's own Wayland driver under mutter: the window is shown and takes the keys."""
    desktop.session_bus()
    compositor = Compositor(desktop, ["mutter", "--headless", "--wayland", "--no-x11",
                                      "--virtual-monitor", "1024x768"])
    game = desktop.start_game(build, WAYLAND_DISPLAY=compositor.display, SDL_VIDEODRIVER="wayland",
                              **wayland_leaks_unchecked())
    compositor.escape_until_ended(desktop, game)


def installed(build: Path, prefix: Path) -> Path:
    """The game installed as a player's package installs it: launcher, entry, icon, packs."""
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    return prefix


def games_running(prefix: Path) -> list[int]:
    """The game processes of this installation (the shell starts them, not this test)."""
    game = (prefix / "libexec/hollenby/hollenby").resolve()
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and Path(os.readlink(entry / "exe")) == game:
                found.append(int(entry.name))
        except OSError:
            pass  # gone meanwhile, or not ours to read
    return found


def gnome(wayland: bool):
    def run(desktop: Desktop, build: Path):
        """GNOME on Wayland, the game on XWayland or, with SDL's Wayland driver, native: started
        from the overview, the shell knows it by its desktop entry (name, icon, Alt+Tab), it takes
        the focus and the keys; chosen again in the overview, the running game comes forward and
        no second one starts."""
        prefix = installed(build, desktop.home / "prefix")
        desktop.session_bus()
        env = dict(XDG_DATA_DIRS=f"{prefix}/share:/usr/share", PATH=f"{prefix}/bin:{os.environ['PATH']}",
                   SDL_AUDIODRIVER="dummy", SPEECHD_ADDRESS=f"unix_socket:{desktop.home}/no-speech.sock",
                   SPEECHD_CMD=str(desktop.home / "no-speech-dispatcher"))
        # SDL 2.26 with libdecor (which Debian's SDL depends on) takes Wayland wherever
        # WAYLAND_DISPLAY is set; each case names the driver it means.
        env["SDL_VIDEODRIVER"] = "wayland" if wayland else "x11"
        if wayland:
            env.update(wayland_leaks_unchecked())
        shell = Shell(desktop, env)
        try:
            xwayland = wait_until(
                lambda: re.findall(r"Using public X11 display (:\d+)", (desktop.out / "gnome-shell.log").read_text()),
                30, "the shell to start XWayland")[0]
            desktop.env["DISPLAY"] = xwayland
            desktop.env["WAYLAND_DISPLAY"] = shell.display
            run_entry(desktop, shell, prefix, wayland)
        finally:
            for pid in games_running(prefix):
                os.kill(pid, 9)
    return run


def run_entry(desktop: Desktop, shell: Shell, prefix: Path, wayland: bool):
    def game():
        shown = [w for w in shell.windows() if w.get("title") == GAME_TITLE]
        if len(shown) > 1:
            raise Failure(f"{len(shown)} windows titled {GAME_TITLE}: {shown}")
        return shown[0] if shown else None

    def launched():
        # Started as a player starts it: the overview (where the session begins), its name,
        # Return. A Return before the search has answered starts nothing, so it is pressed
        # again; keys typed while the shell still starts up are lost, so then the name is rubbed
        # out and typed again.
        shell.type_text("hollenby")
        for _ in range(4):
            shell.key("Return")
            if wait_until_or_none(lambda: games_running(prefix), 1):
                return True
        for _ in "hollenby":
            shell.key("BackSpace")
        return False

    wait_until(launched, 30, "the overview to start the game")
    window = wait_until(game, 15, "the game's window in the shell")
    expected = {"app-id": f"{APP_ID}.desktop", "wm-class": APP_ID, "client-type": 0 if wayland else 1}
    seen = {key: window.get(key) for key in expected}
    if seen != expected:
        raise Failure(f"the shell sees the game's window as {seen}, not {expected}")
    wait_until(lambda: game()["has-focus"], 10, "the game's window to have the focus")
    first = games_running(prefix)
    if len(first) != 1:
        raise Failure(f"{len(first)} games run after one launch: {first}")

    # Chosen again, from the overview, as a player who forgot it runs would.
    shell.key("Super_L")
    wait_until(shell.overview_shown, 10, "the overview to open")
    shell.type_text("hollenby")

    def forward():
        shell.key("Return")
        return wait_until_or_none(lambda: not shell.overview_shown() and game()["has-focus"], 2)

    wait_until(forward, 15, "the running game to come forward")
    again = games_running(prefix)
    if again != first:
        raise Failure(f"choosing the game again started another: {first} before, {again} after")
    shell.key("Escape")
    wait_until(lambda: not games_running(prefix), 5, "Escape to end the game")


def wait_until_or_none(condition, timeout: float):
    try:
        return wait_until(condition, timeout, "")
    except Failure:
        return None


CASES = {
    "no_window_manager": no_window_manager,
    **{f"settled.{name}": settled(name) for name in MANAGERS},
    **{f"racing.{name}": racing(name) for name in MANAGERS},
    "never_mapped": never_mapped,
    "display_lost": display_lost,
    "wayland_driver": wayland_driver,
    "gnome.xwayland": gnome(wayland=False),
    "gnome.wayland": gnome(wayland=True),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--out", default=None)
    parser.add_argument("--runs", type=int, default=1, help="run the case this many times, each on a new desktop")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    build = Path(args.build_dir).resolve()
    out = Path(args.out or build / "tests/desktop/out").resolve() / args.case
    failures = 0
    for run in range(1, args.runs + 1):
        desktop = Desktop(out / f"run{run}")
        started = time.monotonic()
        try:
            CASES[args.case](desktop, build)
            print(f"{args.case} run {run}: passed in {time.monotonic() - started:.1f} s", flush=True)
        except Failure as failure:
            failures += 1
            print(f"{args.case} run {run}: FAILED: {failure}", flush=True)
        finally:
            desktop.close()
    print(f"{args.case}: {args.runs - failures} of {args.runs} runs passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
