"""The game's own window as a screen reader meets it: on the accessibility bus as one
application holding one frame, both named as the game; followed by Orca into and out of the
game with Alt+Tab; and, without an accessibility bus, started and played as before."""

import os
import signal
import time
from pathlib import Path

from . import accessible
from .desktop import Desktop, Failure, wait_until
from .game import TITLE, Game
from .speech import Speech

SHOWN_TIMEOUT = 30.0    # for a window to be shown and focused on a busy machine
SPOKEN_TIMEOUT = 30.0   # for Orca to say what it says on a change of focus
FRAME = f"{TITLE} frame"  # what Orca says of the game's window
OTHER_TITLE = "Notes"   # another program's window, which Orca reads
OTHER_TEXT = "Some other window"


def expect(condition: bool, what: str):
    if not condition:
        raise Failure(what)


def start_game(d: Desktop, exe: str, env: dict | None = None) -> Game:
    """The game in its built English pack, on SDL's dummy sound output unless env says otherwise."""
    folder = Path(exe).parent / "cues"
    expect((folder / "welcome.wav").exists(), f"no built cue pack beside the game in {folder}")
    return Game(d, exe, folder, {"SDL_AUDIODRIVER": "dummy", **(env or {})}, zenity=False)


def wait_focused(d: Desktop, title: str, game: Game | None = None):
    wait_until(lambda: d.focus_in_window_titled(title), SHOWN_TIMEOUT, f"the keyboard focus in {title!r}",
               explain=lambda: f"focus on {d.run('xdotool', 'getwindowfocus', '-f', check=False).stdout}"
                               + (f", the game's standard error: {game.stderr()}" if game else ""))


def end_with_escape(d: Desktop, game: Game):
    """Escape reaches the game, which ends with status 0 and has printed nothing."""
    d.key("Escape")
    status = game.wait_exit(10)
    expect(status == 0, f"exit status {status}, standard error: {game.stderr()}")
    expect(game.stderr() == [], f"the game printed: {game.stderr()}")


def game_on_the_bus(d: Desktop, game: Game):
    return wait_until(lambda: next((app for app in accessible.applications_of(d.env, {game.pid})), None),
                      SHOWN_TIMEOUT, "the game on the accessibility bus",
                      explain=lambda: f"applications: {accessible.applications(d.env)}, "
                                      f"standard error: {game.stderr()}")


def tree(d: Desktop, programs):
    """One application named as the game, holding one frame named likewise, with nothing in it:
    no text, no children; focused and active while the window has the keyboard focus."""
    game = start_game(d, programs.game)
    wait_focused(d, TITLE, game)
    app = game_on_the_bus(d, game)
    expect(app.name == TITLE and app.role == "application", f"the application is {app}")
    expect(len(app.children) == 1, f"the application holds {app.children}")
    frame = app.children[0]
    expect(frame.name == TITLE and frame.role == "frame", f"the application's child is {frame}")
    expect(frame.children == () and not frame.has_text, f"the frame holds something to read: {frame}")
    wait_until(lambda: {"focused", "active"} <= accessible.applications_of(d.env, {game.pid})[0].children[0].states,
               SHOWN_TIMEOUT, "the frame to be focused and active",
               explain=lambda: f"{accessible.applications_of(d.env, {game.pid})}")
    end_with_escape(d, game)
    wait_until(lambda: not accessible.applications_of(d.env, {game.pid}), 10, "the game to leave the bus")


def start_other_window(d: Desktop):
    """Another program's window, which Orca reads as it gets the focus."""
    d.start("notes", ["zenity", "--info", f"--title={OTHER_TITLE}", f"--text={OTHER_TEXT}"])
    wait_focused(d, OTHER_TITLE)


VOICE_SECONDS = 0.2  # each utterance's length: "begin TEXT" and "end TEXT" in the file


def said_after(speech: Speech, start: int) -> list[str]:
    """What began to be spoken after the file's first start lines."""
    return [line[len("begin "):] for line in speech.spoken()[start:] if line.startswith("begin ")]


def wait_said(speech: Speech, start: int, words: str, what: str) -> list[str]:
    """Waits until Orca says something holding words after line start; returns all it said since."""
    def found():
        said = said_after(speech, start)
        return said if any(words in line for line in said) else None
    return wait_until(found, SPOKEN_TIMEOUT, what, explain=lambda: f"said since: {said_after(speech, start)}")


def follows_focus(d: Desktop, programs, start_orca, rounds: int = 2):
    """With Orca running: Alt+Tab from the game names the other window, Alt+Tab back says the
    game's name; the keys the game takes make Orca say nothing; Escape still ends the game."""
    speech = Speech(d, "running", voice_seconds=VOICE_SECONDS)
    start_orca(d, speech)
    start_other_window(d)
    game = start_game(d, programs.game)
    wait_focused(d, TITLE, game)
    game_on_the_bus(d, game)
    print(f"the game's start: {wait_said(speech, 0, FRAME, 'Orca to name the game as it takes the focus')}")
    for round_ in range(rounds):
        start = len(speech.spoken())
        d.key("alt+Tab")
        wait_focused(d, OTHER_TITLE)
        out = wait_said(speech, start, OTHER_TITLE, "Orca to name the other window")
        print(f"round {round_ + 1}, out: {out}")
        start = len(speech.spoken())
        d.key("alt+Tab")
        wait_focused(d, TITLE, game)
        back = wait_said(speech, start, FRAME, "Orca to name the game")
        print(f"round {round_ + 1}, back: {back}")
        expect(all(OTHER_TITLE not in line for line in back), f"Orca spoke of the other window: {back}")
    # The game's keys and some it ignores, which Orca echoes where it reads text; then one more
    # way out: whatever Orca said for the keys comes before the other window's name.
    start = len(speech.spoken())
    for key in ("Up", "Down", "Up", "Return", "Down", "a", "space", "BackSpace", "Tab"):
        d.key(key)
    d.key("alt+Tab")
    wait_focused(d, OTHER_TITLE)
    said = wait_said(speech, start, OTHER_TITLE, "Orca to name the other window")
    first = next(i for i, line in enumerate(said) if OTHER_TITLE in line)
    expect(first == 0, f"Orca said something over the game's keys: {said[:first]}")
    d.key("alt+Tab")
    wait_focused(d, TITLE, game)
    end_with_escape(d, game)


def without_bus(session_bus: bool):
    """The game starts, speaks its welcome and ends on Escape as before, printing nothing: with
    no session bus at all, or one without the accessibility bus, which the game does not start."""
    def run(d: Desktop, programs):
        env = {"SDL_AUDIODRIVER": "pulseaudio"}
        if not session_bus:
            env.update(DBUS_SESSION_BUS_ADDRESS=None, XDG_RUNTIME_DIR=str(d.dir / "no-bus-here"))
            (d.dir / "no-bus-here").mkdir(mode=0o700)
        game = start_game(d, programs.game, env)
        wait_focused(d, TITLE, game)
        d.wait_sound(SHOWN_TIMEOUT)
        if session_bus:
            launchers = d.processes_named("at-spi-bus-laun")
            expect(not launchers, f"the game started the accessibility bus: {launchers}")
        else:  # the desktop's accessibility bus runs, out of the game's reach
            expect(not accessible.applications_of(d.env, {game.pid}), "the game is on the accessibility bus")
        end_with_escape(d, game)
    return run


def accessibility_bus_daemon(d: Desktop) -> int | None:
    """The accessibility bus's own dbus-daemon, which its launcher starts."""
    for pid in d.processes_named("dbus-daemon"):
        try:
            if b"accessibility.conf" in Path(f"/proc/{pid}/cmdline").read_bytes():
                return pid
        except OSError:
            continue
    return None


def frozen(what: str):
    """An accessibility bus that never answers, its launcher or the bus itself stopped: the
    game starts, speaks its welcome and ends on Escape as promptly as ever, printing nothing."""
    def run(d: Desktop, programs):
        daemon = wait_until(lambda: accessibility_bus_daemon(d), 20, "the accessibility bus's daemon")
        stopped = d.processes_named("at-spi-bus-laun")[0] if what == "launcher" else daemon
        os.kill(stopped, signal.SIGSTOP)
        game = start_game(d, programs.game, {"SDL_AUDIODRIVER": "pulseaudio"})
        wait_focused(d, TITLE, game)
        d.wait_sound(SHOWN_TIMEOUT)
        pressed = time.monotonic()
        end_with_escape(d, game)
        took = game.ended_at - pressed
        print(f"the {what} stopped: Escape to the end of the game {1000 * took:.0f} ms")
        expect(took < 1.0, f"the game took {took:.2f} s to end")
    return run
