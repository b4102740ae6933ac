#!/usr/bin/env python3
"""The game on the desktops players log into, through the real program: X11 window managers
settled before the game and started in the same instant as it, one that never maps anything,
SDL's Wayland driver under mutter, GNOME on Wayland, and a second start while a game runs. In every case the player's keys must
reach the game: Escape ends it with status 0. Sound goes to SDL's dummy driver, speech nowhere.

    desktop_test.py --build-dir build CASE [--runs N]     (--list names the cases)
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, replace
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from hollenby_e2e.processes import ProcessSet  # noqa: E402
from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402
from hollenby_e2e.xserver import XServer  # noqa: E402

from screen_reader import FAILURES, Listener  # noqa: E402
from second_start import CASES as SECOND_START_CASES  # noqa: E402
from second_start import FORWARD_S, SECOND_ENDS_S, games_running, installed, run_reaped  # noqa: E402
from wayland import Compositor, Shell  # noqa: E402

GAME_TITLE = "Hollenby"
OTHER_TITLE = "Notes"  # another program's window, which a screen reader reads
OTHER_TEXT = "Some other window"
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

    def x_run(self, *argv: str) -> str:
        """An X client's output, on whatever X display the desktop has (XWayland's too)."""
        return subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=10).stdout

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
    """The game's window shows, carries the app id as its class and its icon, takes the focus once the window
    manager has framed it, and Escape pressed through the X server ends the game."""
    window = wait_until(lambda: desktop.game_window(game), 10, "the game's window to show")
    wm_class = desktop.x.run("xprop", "-id", str(window.wid), "WM_CLASS", check=False).stdout.strip()
    if wm_class != f'WM_CLASS(STRING) = "{APP_ID}", "{APP_ID}"':
        raise Failure(f"the game's window class is {wm_class!r}, not {APP_ID!r}")
    # Its own icon, for the window managers that show one in a title bar or a task list.
    icon = desktop.x.run("xprop", "-id", str(window.wid), "_NET_WM_ICON", check=False).stdout
    if "Icon (64 x 64):" not in icon:
        raise Failure(f"the game's window carries no 64 x 64 icon: {icon.strip()[:200]!r}")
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


def start_gnome(desktop: Desktop, build: Path, wayland: bool) -> tuple[Shell, Path]:
    """gnome-shell on Wayland with XWayland, and the game installed for it to start."""
    prefix = installed(build, desktop.home / "prefix")
    desktop.session_bus()
    env = dict(XDG_DATA_DIRS=f"{prefix}/share:/usr/share", PATH=os.environ["PATH"],
               SDL_AUDIODRIVER="dummy", SPEECHD_ADDRESS=f"unix_socket:{desktop.home}/no-speech.sock",
               SPEECHD_CMD=str(desktop.home / "no-speech-dispatcher"))
    # SDL 2.26 with libdecor (which Debian's SDL depends on) takes Wayland wherever
    # WAYLAND_DISPLAY is set; each case names the driver it means.
    env["SDL_VIDEODRIVER"] = "wayland" if wayland else "x11"
    if wayland:
        env.update(wayland_leaks_unchecked())
    shell = Shell(desktop, env)
    xwayland = wait_until(
        lambda: re.findall(r"Using public X11 display (:\d+)", (desktop.out / "gnome-shell.log").read_text()),
        30, "the shell to start XWayland")[0]
    desktop.env["DISPLAY"] = xwayland
    desktop.env["WAYLAND_DISPLAY"] = shell.display
    # XWayland lets in only who holds its key, which the shell gives the programs it starts.
    runtime = Path(desktop.env["XDG_RUNTIME_DIR"])
    desktop.env["XAUTHORITY"] = str(wait_until(lambda: sorted(runtime.glob(".mutter-Xwaylandauth.*")), 10,
                                               "XWayland's key")[0])
    return shell, prefix


def gnome(wayland: bool, then=None):
    def run(desktop: Desktop, build: Path):
        """GNOME on Wayland, the game on XWayland or, with SDL's Wayland driver, native: started
        from the overview, the shell knows it by its desktop entry (name, icon, Alt+Tab), it takes
        the focus and the keys; chosen again in the overview (or started again another way: then),
        the running game comes forward and no second one starts. The prefix's bin/ is not on
        PATH: the entry starts the launcher by its absolute path."""
        shell, prefix = start_gnome(desktop, build, wayland)
        try:
            (then or run_entry)(desktop, shell, prefix, wayland)
        finally:
            for pid in games_running(prefix):
                os.kill(pid, 9)
    return run


def gnome_screen_reader(wayland: bool, rounds: int = 2):
    def run(desktop: Desktop, build: Path):
        """Orca on GNOME, the game on XWayland or native: Orca names the game as it takes the
        focus, the other window as Alt+Tab leaves the game, and the game again as it comes back;
        Escape still reaches the game."""
        shell, prefix = start_gnome(desktop, build, wayland)
        try:
            listener = Listener(desktop)

            def focused(title: str) -> bool:
                return any(w.get("title") == title and w.get("has-focus") for w in shell.windows())

            # The session starts in the overview, as at a login; the windows are behind it.
            shell.key("Escape")
            wait_until(lambda: not shell.overview_shown(), 10, "the overview to close")
            # The other window is a client of the same kind as the game. On XWayland the game takes
            # back a focus that goes to nobody's X window, and a native window's focus looks so to
            # it: Alt+Tab from the game to a native window comes straight back.
            desktop.start("notes", ["zenity", "--info", f"--title={OTHER_TITLE}", f"--text={OTHER_TEXT}"],
                          GDK_BACKEND="wayland" if wayland else "x11")
            wait_until(lambda: focused(OTHER_TITLE), 15, "the other window to have the focus",
                       explain=lambda: f"{shell.windows()}")
            game = desktop.start("game", [str(prefix / "bin/hollenby")])
            wait_until(lambda: focused(GAME_TITLE), 15, "the game's window to have the focus",
                       explain=lambda: f"{shell.windows()}\n{(desktop.out / 'game.log').read_text()}")
            # The switcher's items are the shell's own ("Hollenby push button"); the frame is the game's.
            ours = f"{GAME_TITLE} frame"
            print(f"the game's start: {listener.wait_said(0, ours, 'Orca to name the game')}")
            for round_ in range(1, rounds + 1):
                ways = (("out", OTHER_TITLE, f"{OTHER_TITLE} dialog"), ("back", GAME_TITLE, ours))
                for way, title, words in ways:
                    mark = listener.mark()
                    shell.alt_tab()
                    wait_until(lambda: focused(title), 15, f"{title!r} to have the focus after Alt+Tab",
                               explain=lambda: f"{shell.windows()}, said: {listener.said(mark)}")
                    said = listener.wait_said(mark, words, f"Orca to say {words!r}")
                    print(f"round {round_}, {way}: {said}", flush=True)
            expect_escape_ends(desktop, game, lambda: shell.key("Escape"))
        finally:
            for pid in games_running(prefix):
                os.kill(pid, 9)
    return run


def gnome_leaves_for_native(desktop: Desktop, build: Path):
    """GNOME, the game on XWayland and another program native on Wayland: Alt+Tab leaves the game
    for the other window, which keeps the focus (to X the focus then goes to nobody's window,
    which the game must not take back), and brings the player back; Escape then ends the game."""
    shell, prefix = start_gnome(desktop, build, wayland=False)
    try:
        def focused(title: str) -> bool:
            return any(w.get("title") == title and w.get("has-focus") for w in shell.windows())

        # A native window opened from outside the shell has no activation token, so no focus of
        # its own: it opens while the session's overview is up, and closing that gives it the focus.
        desktop.start("notes", ["zenity", "--info", f"--title={OTHER_TITLE}", f"--text={OTHER_TEXT}"],
                      GDK_BACKEND="wayland")
        wait_until(lambda: any(w.get("title") == OTHER_TITLE for w in shell.windows()), 15,
                   "the other window to open")
        shell.key("Escape")
        wait_until(lambda: not shell.overview_shown(), 10, "the overview to close")
        wait_until(lambda: focused(OTHER_TITLE), 15, "the other window to have the focus",
                   explain=lambda: f"{shell.windows()}")
        game = desktop.start("game", [str(prefix / "bin/hollenby")])
        wait_until(lambda: focused(GAME_TITLE), 15, "the game's window to have the focus",
                   explain=lambda: f"{shell.windows()}\n{(desktop.out / 'game.log').read_text()}")
        for title in (OTHER_TITLE, GAME_TITLE):
            shell.alt_tab()
            wait_until(lambda: focused(title), 15, f"{title!r} to have the focus after Alt+Tab",
                       explain=lambda: f"{shell.windows()}")
            # The focus stays where Alt+Tab put it: the game takes nothing back.
            if wait_until_or_none(lambda: not focused(title), 1):
                raise Failure(f"the focus left {title!r} again: {shell.windows()}")
        expect_escape_ends(desktop, game, lambda: shell.key("Escape"))
    finally:
        for pid in games_running(prefix):
            os.kill(pid, 9)


def shell_window(shell: Shell, title: str):
    shown = [w for w in shell.windows() if w.get("title") == title]
    if len(shown) > 1:
        raise Failure(f"{len(shown)} windows titled {title}: {shown}")
    return shown[0] if shown else None


def launch_from_overview(desktop: Desktop, shell: Shell, prefix: Path, wayland: bool):
    """The game started from the overview, known to the shell by its entry, with the focus.
    Returns the way to look at its window and its process."""
    def game():
        return shell_window(shell, GAME_TITLE)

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
    return game, first


def run_entry(desktop: Desktop, shell: Shell, prefix: Path, wayland: bool):
    game, first = launch_from_overview(desktop, shell, prefix, wayland)

    # Chosen again, from the overview, as a player who forgot it runs would.
    bring_forward_from_overview(shell, game)
    again = games_running(prefix)
    if again != first:
        raise Failure(f"choosing the game again started another: {first} before, {again} after")
    shell.key("Escape")
    wait_until(lambda: not games_running(prefix), 5, "Escape to end the game")


def bring_forward_from_overview(shell: Shell, game):
    shell.key("Super_L")
    wait_until(shell.overview_shown, 10, "the overview to open")
    shell.type_text("hollenby")

    def forward():
        shell.key("Return")
        return wait_until_or_none(lambda: not shell.overview_shown() and game()["has-focus"], 2)

    wait_until(forward, 15, "the running game to come forward")


def gnome_second_start(way: str):
    def then(desktop: Desktop, shell: Shell, prefix: Path, wayland: bool):
        """Started again while it runs, from a terminal (the launcher, by its path), as the
        menu does (gio launch) or from the shell's Alt+F2 dialog: the second start ends at once
        (with status 0, where it is seen) and no second game runs; on XWayland the running game comes forward from behind another window with the
        focus. Escape then reaches it."""
        game, first = launch_from_overview(desktop, shell, prefix, wayland)
        desktop.start("other window", ["xev", "-geometry", "200x100", "-name", "other window"])
        wait_until(lambda: shell_window(shell, "other window"), 10, "another window to open")

        def other_focused():
            # Mutter keeps a new window behind the one the player types in; the player (here a
            # pager's request) brings it forward.
            wid = desktop.x_run("xdotool", "search", "--name", "^other window$").split()
            if wid:
                desktop.x_run("xdotool", "windowactivate", wid[0])
            return wait_until_or_none(lambda: shell_window(shell, "other window").get("has-focus"), 1)

        wait_until(other_focused, 10, "another window to take the focus")
        launcher = str(prefix / "bin/hollenby")
        if way == "terminal":
            started = time.monotonic()
            second = desktop.processes.start("second", [launcher], env=desktop.env, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.PIPE)
            if not second.wait_end(5):
                raise Failure("the second start still runs 5 s later")
            status, took = second.status, second.ended_at - started
            said = second.popen.stderr.read()
            if said:
                raise Failure(f"the second start said {said!r}")
        elif way == "alt_f2":
            status, took = through_run_dialog(desktop, shell, launcher)
        else:
            status, took = run_reaped(["gio", "launch", f"{prefix}/share/applications/{APP_ID}.desktop"],
                                      desktop.env, desktop.processes)
        if (status is not None and status != 0) or took > SECOND_ENDS_S:
            raise Failure(f"the second start ended with status {status} after {took:.2f} s, "
                          f"not with 0 within {SECOND_ENDS_S} s")
        if wayland:
            # Natively on Wayland only a start with an activation token may move the focus, and
            # neither a terminal nor gio launch gives one: the running game stays where it is,
            # and the player chooses it in the overview as before.
            bring_forward_from_overview(shell, game)
        else:
            wait_until(lambda: game()["has-focus"], FORWARD_S, "the running game to come forward with the focus",
                       explain=lambda: f"windows: {[(w.get('title'), w.get('has-focus')) for w in shell.windows()]}")
        again = games_running(prefix)
        if again != first:
            raise Failure(f"starting the game again left {again} running, not {first}")
        shell.key("Escape")
        wait_until(lambda: not games_running(prefix), 5, "Escape to end the game")
        shown = "not seen (the shell reaps it)" if status is None else str(status)
        print(f"second start ({way}): status {shown}, ended {took * 1000:.0f} ms after "
              f"{'its Activate call' if status is None else 'its start'}; one game left")
    return then


def through_run_dialog(desktop: Desktop, shell: Shell, launcher: str) -> tuple[None, float]:
    """The launcher's path typed into the shell's Alt+F2 dialog. The shell starts it and reaps it,
    so its status is not seen here; the bus is watched instead: the start's call of Activate on
    the running game, and when its connection closed after it, which is its end."""
    monitor = desktop.processes.start("dbus-monitor", [
        "dbus-monitor", "--session", "--monitor",
        "type='method_call',interface='org.freedesktop.Application',member='Activate'",
        "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged'"],
        env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines: list[str] = []
    threading.Thread(target=lambda: lines.extend(monitor.popen.stdout), daemon=True).start()
    wait_until(lambda: lines, 5, "dbus-monitor to watch the bus")
    shell.chord("Alt_L", "F2")
    shell.type_text(launcher)
    shell.key("Return")

    def activate_call():
        for line in list(lines):
            found = re.search(r"^method call time=([\d.]+) sender=(\S+) .*member=Activate$", line.strip())
            if found:
                return float(found.group(1)), found.group(2)
        return None

    called_at, sender = wait_until(activate_call, 10, "the second start's Activate call on the bus")

    def sender_gone():
        seen = list(lines)
        for at, line in enumerate(seen[:-3]):
            header = re.search(r"^signal time=([\d.]+) .*member=NameOwnerChanged$", line.strip())
            if header and [x.strip() for x in seen[at + 1:at + 4]] == [f'string "{sender}"', f'string "{sender}"',
                                                                        'string ""']:
                return float(header.group(1))
        return None

    ended_at = wait_until(sender_gone, 5, "the second start's connection to close")
    return None, ended_at - called_at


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
    "gnome.xwayland.alt_tab_to_native": gnome_leaves_for_native,
    "gnome.screen_reader.xwayland": gnome_screen_reader(wayland=False),
    "gnome.screen_reader.wayland": gnome_screen_reader(wayland=True),
    **SECOND_START_CASES,
    **{f"second_start.gnome.{mode}.{way}": gnome(mode == "wayland", gnome_second_start(way))
       for mode in ("xwayland", "wayland") for way in ("terminal", "gio_launch", "alt_f2")},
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
        except FAILURES as failure:
            failures += 1
            print(f"{args.case} run {run}: FAILED: {failure}", flush=True)
        finally:
            desktop.close()
    print(f"{args.case}: {args.runs - failures} of {args.runs} runs passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
