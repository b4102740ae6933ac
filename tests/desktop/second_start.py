"""A second start of the game while one runs, on X11 under openbox, heard through the end-to-end
harness's coded pack: with a session bus the second start ends at once with status 0, saying
nothing, and the running game comes to the front with the keys (Up is heard); without one both
games run, as they always have."""

import ctypes
import os
import re
import subprocess
import time
from pathlib import Path

from hollenby_e2e.session import Config, Session
from hollenby_e2e.waiting import Failure, wait_until

APP_ID = "org.hollenby.Hollenby"
GAME_TITLE = "Hollenby"
GAME_SIZE = (312, 213)
SECOND_ENDS_S = 1.0  # a second start ends within this, brought the first forward or not
FORWARD_S = 2.0  # and the running game has the focus within this of it
_PR_SET_CHILD_SUBREAPER = 36


def installed(build: Path, prefix: Path) -> Path:
    """The game installed as a player's package installs it: launcher, entry, icon, packs."""
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    return prefix


def games_running(prefix: Path) -> list[int]:
    """The game processes of this installation (a launcher starts them, not the test)."""
    game = (prefix / "libexec/hollenby/hollenby").resolve()
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and Path(os.readlink(entry / "exe")) == game:
                found.append(int(entry.name))
        except OSError:
            pass  # gone meanwhile, or not ours to read
    return found


class Desk:
    """openbox on the session's X server, and a session bus for the games where there is one."""

    def __init__(self, desktop, build: Path, with_bus: bool):
        self.build = build
        self.s = Session("second-start", Config(game=[str(build / "hollenby")], reference=[],
                                                out_dir=desktop.out))
        self.home = desktop.home
        env = {**desktop.env, **self.s.x.env}
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if with_bus:
            bus = self.s.processes.start("dbus-daemon", [
                "dbus-daemon", "--session", "--nofork", "--print-address=1",
                f"--address=unix:path={desktop.home}/second-start-bus"], env=env,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.popen.stdout.readline().strip()
            self.s.extra_env["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        self.env = env
        with open(desktop.out / "openbox.log", "wb") as log:
            self.s.processes.start("openbox", ["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
        wait_until(lambda: "window id" in self.s.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                       check=False).stdout, 10, "openbox to run")
        self.pack = self.s.cue_pack()

    def close(self):
        self.s.close()

    def windows_titled(self, title: str) -> list:
        """The windows on the screen with this title, framed by openbox or not yet."""
        tree = self.s.x.run("xwininfo", "-root", "-tree", check=False)
        if tree.returncode != 0:
            return []  # a window went while xwininfo walked the tree: look again
        named = re.findall(r"^\s*(0x[0-9a-f]+) \"" + re.escape(title) + r"\":", tree.stdout, re.M)
        infos = (self.s.x.window_info(int(wid, 16)) for wid in named)
        return [w for w in infos if w is not None and w.viewable]

    def game_windows(self) -> list:
        return [w for w in self.windows_titled(GAME_TITLE) if (w.width, w.height) == GAME_SIZE]

    def first_game(self):
        """The first game, in front with the focus, its first number heard."""
        started = time.monotonic()
        game = self.s.start_game(self.pack)
        window = wait_until(lambda: next(iter(self.game_windows()), None), 20, "the game's window",
                            give_up=lambda: not game.running())
        self.wait_focus(window.wid, 10, "the first game to take the focus")
        self.s.wait_cue("1.wav", after=started, timeout=15, ended=True, program=game)
        return game, window

    def wait_focus(self, wid: int, timeout: float, what: str):
        wait_until(lambda: self.s.x.focused_window() == wid, timeout, what,
                   explain=lambda: f"the focus is on {self.s.x.focused_window():#x}, not {wid:#x}")

    def focus_elsewhere(self):
        """Another program's window opens and takes the focus, as a terminal the player types in."""
        self.s.processes.start("other window", ["xev", "-geometry", "40x40+0+0", "-name", "other window"],
                               env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        holder = wait_until(lambda: next(iter(self.windows_titled("other window")), None), 10,
                            "the other window")
        self.s.x.run("xdotool", "windowactivate", str(holder.wid), check=False)
        self.wait_focus(holder.wid, 5, "the other window to take the focus")

    def heard_since(self, moment: float) -> list[str]:
        return [cue.name for cue in self.s.timeline() if cue.start >= moment]

    def up_heard(self, game, what: str):
        sent = self.s.press("Up", expect="2.wav")
        self.s.wait_cue("2.wav", after=sent, timeout=5, program=game)

    def escape_ends(self, game, what: str):
        self.s.press("Escape")
        self.s.expect_exit(game, 0, 5, f"{what}: exit status after Escape")


def from_terminal(desk: Desk) -> tuple[int | None, float]:
    """The game started again as a terminal starts it: its status and how long it ran."""
    second = desk.s.start("second", [str(desk.build / "hollenby")], cwd=desk.pack)
    if not second.started.wait_end(5):
        raise Failure(f"the second start still runs 5 s later:\n{second.stderr()}")
    if second.stderr():
        raise Failure(f"the second start said {second.stderr()!r}")
    return second.status, second.started.ended_at - second.started.started_at


def through_gio_launch(desk: Desk) -> tuple[int | None, float]:
    """The game started again from its installed desktop entry as the menu starts it (gio launch),
    its launcher picking the pack."""
    prefix = installed(desk.build, desk.home / "prefix")
    env = {**desk.env, "XDG_DATA_DIRS": f"{prefix}/share:/usr/share", "SDL_AUDIODRIVER": "pulseaudio",
           **desk.s.sound.env}
    # The launcher runs from the entry's absolute path: bin/ is not on PATH.
    env["PATH"] = os.environ["PATH"]
    return run_reaped(["gio", "launch", f"{prefix}/share/applications/{APP_ID}.desktop"], env,
                      desk.s.processes)


def run_reaped(argv: list[str], env: dict, processes) -> tuple[int, float]:
    """Runs a launcher (gio launch) that hands the game on and ends; this process takes the game
    over as its subreaper, so that the game's own exit status is seen. Returns the status and
    the seconds from the launch to the game's end."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Failure("cannot take over the launched game (PR_SET_CHILD_SUBREAPER)")
    known = {started.pid for started in processes._started}
    started = time.monotonic()
    launcher = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=10)
    if launcher.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed: {launcher.stderr}")

    def launched_ended():
        # Peeks at an ended child without reaping it: the harness's own children are reaped by
        # their watchers, the launched game here.
        try:
            ended = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            return None
        if ended is None or ended.si_pid in known or ended.si_pid == 0:
            return None
        # An ended process keeps its name until it is reaped: the game is the one called so (the
        # launcher runs it in its own place); any other is an orphan of the desktop's own
        # daemons, handed over as well, and only reaped.
        name = Path(f"/proc/{ended.si_pid}/stat").read_text().split("(", 1)[1].rsplit(")", 1)[0]
        _, status = os.waitpid(ended.si_pid, 0)
        return (os.waitstatus_to_exitcode(status), time.monotonic()) if name == "hollenby" else None

    status, ended_at = wait_until(launched_ended, 5, "the launched game to end")
    return status, ended_at - started


WAYS = {"terminal": from_terminal, "gio_launch": through_gio_launch}


def brought_forward(way: str):
    def run(desktop, build: Path):
        desk = Desk(desktop, build, with_bus=True)
        try:
            game, window = desk.first_game()
            desk.focus_elsewhere()
            asked = time.monotonic()
            status, took = WAYS[way](desk)
            if status != 0:
                raise Failure(f"the second start ended with status {status}, not 0")
            if took > SECOND_ENDS_S:
                raise Failure(f"the second start took {took:.2f} s to end, more than {SECOND_ENDS_S} s")
            if not game.running():
                raise Failure(f"the first game ended (status {game.status}):\n{game.stderr()}")
            desk.wait_focus(window.wid, FORWARD_S, "the running game to come forward with the focus")
            heard = desk.heard_since(asked)
            if heard:
                raise Failure(f"heard since the second start, before any key: {heard}")
            desk.up_heard(game, way)
            desk.escape_ends(game, way)
            print(f"second start ({way}): status {status} after {took * 1000:.0f} ms; the first in front")
        finally:
            desk.close()
    return run


def without_bus(desktop, build: Path):
    """No session bus: a second start runs beside the first, as it always has."""
    desk = Desk(desktop, build, with_bus=False)
    try:
        first, first_window = desk.first_game()
        started = time.monotonic()
        second = desk.s.start("second", [str(build / "hollenby")], cwd=desk.pack)
        second_window = wait_until(
            lambda: next((w for w in desk.game_windows() if w.wid != first_window.wid), None), 10,
            "the second game's window", give_up=lambda: not second.running(),
            explain=second.stderr)
        desk.s.wait_cue("welcome.wav", after=started, timeout=10, program=second)
        desk.wait_focus(second_window.wid, 10, "the second game to take the focus")
        if not first.running():
            raise Failure(f"the first game ended (status {first.status}):\n{first.stderr()}")
        desk.escape_ends(second, "the second game")
        desk.s.x.focus(first_window.wid)
        desk.escape_ends(first, "the first game")
        print("without a session bus: both games ran, each ended by its Escape with status 0")
    finally:
        desk.close()


CASES = {
    **{f"second_start.openbox.{way}": brought_forward(way) for way in WAYS},
    "second_start.openbox.without_bus": without_bus,
}
