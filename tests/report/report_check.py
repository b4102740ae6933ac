#!/usr/bin/env python3
"""The report of a failure as a player who cannot see meets it, through the real program on a
private desktop: spoken by speech-dispatcher, shown in a box the screen reader reads, closed
from the keyboard, ended by SIGTERM, SIGINT and SIGHUP, and never held up by speech-dispatcher.

    report_check.py --game build/hollenby --show-report build/tests/report/show_report CASE
                                                   one check; status 0 when it holds
    report_check.py --list                         the checks' names
"""

import argparse
import os
import signal
import sys
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from e2e.hollenby_e2e.packs import write_wav  # noqa: E402
from report import accessible, screen_reader  # noqa: E402
from report.desktop import Desktop, Failure, alive, wait_until  # noqa: E402
from report.game import TITLE, Game  # noqa: E402
from report.speech import ABSENT, FROZEN, RUNNING, STATES, STOPPED, STUCK, Speech  # noqa: E402

BOX_TIMEOUT = 30.0     # for a box to come up on a busy machine
END_TIMEOUT = 10.0     # for the game to end once its box is closed
SIGNAL_BOUND = 1.0     # SIGTERM, SIGINT or SIGHUP ends the game within this
SPEECH_BOUND = 1.0     # the game's own bound on handing its report to speech-dispatcher
PROMPT = 0.5           # "at once": from the report to the end, with no box to close


def expect(condition: bool, what: str):
    if not condition:
        raise Failure(what)


def write_cue(path: Path, seconds: float):
    """A quiet 440 Hz tone as a 22,050 Hz 16-bit mono WAV file, as the game's own cues."""
    rate = 22050
    write_wav(path, 3000 * np.sin(2 * np.pi * 440 * np.arange(int(rate * seconds)) / rate), rate)


# --- the failures ------------------------------------------------------------------------------

@dataclass(frozen=True)
class Failing:
    report: str                 # the report, or how it starts when it ends with a reason
    exact: bool
    env: Callable[[Desktop], dict]
    prepare: Callable[[Path], None] = lambda folder: None
    lose: Callable[[Desktop], None] | None = None  # done once the game's cue is heard
    sound_server: bool = False


def disk(d: Desktop) -> dict:
    return {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": str(d.dir / "out.raw")}


def kill_sound_server(d: Desktop):
    os.killpg(d.sound.pid, signal.SIGKILL)


FAILURES = {
    "no_device": Failing("Sound driver error.", True, lambda d: {"SDL_AUDIODRIVER": "bogus"},
                         lambda folder: write_cue(folder / "welcome.wav", 1)),
    "missing_cue": Failing('Cannot play cue "welcome.wav": ', False, disk),
    "refused_cue": Failing('Cannot play cue "welcome.wav": ', False, disk,
                           lambda folder: (folder / "welcome.wav").mkdir()),
    "device_lost": Failing("The sound device was lost.", True,
                           lambda d: {"SDL_AUDIODRIVER": "pulseaudio"},
                           lambda folder: write_cue(folder / "welcome.wav", 60),
                           lose=kill_sound_server, sound_server=True),
}


def start_failing(d: Desktop, exe: str, failing: Failing, zenity: bool, speech: Speech,
                  extra_env: dict | None = None) -> Game:
    """Starts the game so that it fails."""
    folder = d.dir / "cues"
    folder.mkdir()
    failing.prepare(folder)
    env = {**failing.env(d), **speech.env, **(extra_env or {})}
    game = Game(d, exe, folder, env, zenity)
    if failing.lose is not None:
        d.wait_sound(BOX_TIMEOUT)
        failing.lose(d)
    return game


def report_line(game: Game, failing: Failing, at_once: bool = False) -> tuple[str, float]:
    """The report on standard error and when it came; with at_once, it must be there already."""
    starts = f"{TITLE}: {failing.report}"
    if at_once:
        found = game.line_now(starts)
        expect(found is not None, f"the box came before the report on standard error: {game.stderr()}")
        at, line = found
    else:
        at, line = game.wait_line(starts, BOX_TIMEOUT)
    report = line[len(TITLE) + 2:]
    expect(failing.exact is False or report == failing.report, f"the report was {report!r}")
    return report, at


# --- the boxes ---------------------------------------------------------------------------------

def wait_zenity_dialog(d: Desktop, game: Game) -> accessible.Dialog:
    return wait_until(lambda: next(iter(accessible.dialogs(d.env, game.box_processes())), None),
                      BOX_TIMEOUT, "the game's dialog on the accessibility bus",
                      explain=lambda: f"applications on the bus: {accessible.applications(d.env)}, "
                                      f"standard error: {game.stderr()}")


def expect_zenity_box(d: Desktop, game: Game, failing: Failing) -> str:
    """The dialog a screen reader reads, shown after the report reached standard error: named
    as the game, the report as its one label, word for word, and its one button, OK, focused;
    the keyboard focus in its window. Returns the report."""
    dialog = wait_zenity_dialog(d, game)
    report, _ = report_line(game, failing, at_once=True)
    expect(dialog.name == TITLE, f"the dialog is called {dialog.name!r}")
    expect(dialog.labels == (report,), f"the dialog's labels are {dialog.labels!r}, not the report {report!r}")
    names = [name for name, _ in dialog.buttons]
    expect(names == ["OK"], f"the dialog's buttons are {names}")
    # GTK may give the button its focus a moment after the dialog is on the bus.
    wait_until(lambda: any("focused" in states for _, states in
                           next(iter(accessible.dialogs(d.env, game.box_processes()))).buttons),
               BOX_TIMEOUT, "the OK button to have the focus")
    expect_keyboard_focus_in_box(d)
    return report


def expect_keyboard_focus_in_box(d: Desktop):
    wait_until(lambda: d.focus_in_window_titled(TITLE), BOX_TIMEOUT,
               "the keyboard focus in the box's window",
               explain=lambda: d.run("xdotool", "getwindowfocus", "-f", check=False).stdout)


def wait_sdl_box(d: Desktop, game: Game) -> set[int]:
    """SDL's own box: a window called as the game, from a process that is not zenity, given the
    keyboard focus (there is no window manager to give it). Returns the processes that show it."""
    boxes = wait_until(lambda: d.windows_titled(TITLE), BOX_TIMEOUT, "SDL's box",
                       explain=lambda: f"standard error: {game.stderr()}")
    shown_by = game.box_processes()
    names = {Path(f"/proc/{pid}/comm").read_text().strip() for pid in shown_by if alive(pid)}
    expect("zenity" not in names, f"zenity showed the box although it is not on PATH: {names}")
    d.run("xdotool", "windowfocus", "--sync", str(boxes[0]))
    expect_keyboard_focus_in_box(d)
    return shown_by


def expect_gone(d: Desktop, game: Game, shown_by: set[int]):
    """No process that showed the box, nor any window of it, is left once the game has ended."""
    # SDL's box forks once more for its window; that process is killed with the box's group
    # before the game ends, and is gone a moment later (it is not the game's child to wait for).
    wait_until(lambda: not any(alive(pid) for pid in shown_by), 2, "the box's processes to end",
               explain=lambda: f"left: {[pid for pid in shown_by if alive(pid)]}")
    # The X server removes a dead client's windows as it notices the connection close.
    wait_until(lambda: not d.windows_titled(TITLE), 5, "the box's window to go",
               explain=lambda: f"windows left: {d.windows_titled(TITLE)}")


def processes_started_from(d: Desktop, argument: str) -> list[int]:
    """Living processes of this desktop's environment that were given the argument."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            argv = Path(f"/proc/{entry}/cmdline").read_bytes().split(b"\0")
            environ = Path(f"/proc/{entry}/environ").read_bytes()
        except OSError:
            continue
        if argument.encode() in argv and str(d.dir).encode() in environ and alive(int(entry)):
            found.append(int(entry))
    return found


def expect_ends_with_status_one(game: Game):
    status = game.wait_exit(END_TIMEOUT)
    expect(status == 1, f"exit status {status}, standard error: {game.stderr()}")


# --- the checks --------------------------------------------------------------------------------

@dataclass(frozen=True)
class Check:
    run: Callable[[Desktop, "Programs"], None]
    sound_server: bool = False
    # The window manager, or None. On a fresh machine openbox left about half of SDL's windows
    # (the game's, and SDL's own box) unmapped, and SDL waits for ever for its window to be
    # shown; metacity shows them, but its focus-stealing prevention keeps the focus from SDL's
    # box. SDL's box is therefore checked with no window manager, where it is given the focus.
    window_manager: str | None = "metacity"
    accessibility_bus: bool = True


@dataclass(frozen=True)
class Programs:
    game: str
    show_report: str  # shows a report of the check's choosing, as the game shows its own


def report_in_zenity_box(name: str) -> Check:
    """One failure of the table: its report on standard error first, spoken, in a zenity box a
    screen reader reads, which Return closes; then status 1."""
    failing = FAILURES[name]

    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING)
        game = start_failing(d, programs.game, failing, zenity=True, speech=speech)
        report = expect_zenity_box(d, game, failing)
        speech.wait_spoken(f"{TITLE}: {report}", BOX_TIMEOUT)
        shown_by = game.box_processes()
        d.key("Return")
        expect_ends_with_status_one(game)
        expect_gone(d, game, shown_by)
    return Check(run, failing.sound_server)


def key_closes_zenity_box(key: str) -> Check:
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING)
        game = start_failing(d, programs.game, FAILURES["missing_cue"], zenity=True, speech=speech)
        expect_zenity_box(d, game, FAILURES["missing_cue"])
        d.key(key)
        expect_ends_with_status_one(game)
    return Check(run)


def key_closes_sdl_box(key: str) -> Check:
    """Where zenity is not on PATH: SDL's own box, focused, closed by the key; still spoken."""
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING)
        game = start_failing(d, programs.game, FAILURES["no_device"], zenity=False, speech=speech)
        shown_by = wait_sdl_box(d, game)
        report, _ = report_line(game, FAILURES["no_device"], at_once=True)
        speech.wait_spoken(f"{TITLE}: {report}", BOX_TIMEOUT)
        d.key(key)
        expect_ends_with_status_one(game)
        expect_gone(d, game, shown_by)
    return Check(run, window_manager=None)


def signal_ends_box(box: str, sig: signal.Signals) -> Check:
    """SIGTERM, SIGINT or SIGHUP while the box is up ends the game within a second, and the box with it."""
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING)
        game = start_failing(d, programs.game, FAILURES["no_device"], zenity=box == "zenity",
                             speech=speech)
        if box == "zenity":
            expect_zenity_box(d, game, FAILURES["no_device"])
            shown_by = game.box_processes()
        else:
            shown_by = wait_sdl_box(d, game)
        expect(bool(shown_by), "no process shows the box")
        sent = time.monotonic()
        os.kill(game.pid, sig)
        game.wait_exit(SIGNAL_BOUND + END_TIMEOUT)
        took = game.ended_at - sent
        print(f"{sig.name} to the end of the game: {1000 * took:.0f} ms")
        expect(took <= SIGNAL_BOUND, f"the game ended {took:.2f} s after {sig.name}")
        expect(game.process.returncode == 1, f"exit status {game.process.returncode}")
        expect_gone(d, game, shown_by)
    return Check(run, window_manager=None if box == "sdl" else "metacity")


def playing_game(d: Desktop, exe: str) -> Game:
    """The game welcoming the player on its window, a long welcome on the disk driver."""
    folder = d.dir / "cues"
    folder.mkdir()
    write_cue(folder / "welcome.wav", 60)
    game = Game(d, exe, folder, disk(d), zenity=True)
    wait_until(lambda: d.windows_titled(TITLE), BOX_TIMEOUT, "the game's window",
               explain=lambda: f"standard error: {game.stderr()}")
    return game


def ends_within(game: Game, seconds: float) -> bool:
    try:
        game.wait_exit(seconds)
        return True
    except Failure:
        return False


def signals_with_x_server_stopped(later: signal.Signals | None) -> Check:
    """The X server stops answering (SIGSTOP) while the game plays: SIGTERM still ends it within
    a second, where it cannot end itself (its window's end waits on the server) by the forced
    end half a second after the signal; with a later signal 400 ms after the first, still half a
    second after the first. Prints the time from the first signal to the end."""
    second_after = 0.4
    bound = SIGNAL_BOUND if later is None else 0.75  # a grace begun afresh would end at 0.9 s

    def run(d: Desktop, programs: Programs):
        game = playing_game(d, programs.game)
        os.kill(d.x_server.pid, signal.SIGSTOP)
        try:
            sent = time.monotonic()
            os.kill(game.pid, signal.SIGTERM)
            if later is not None:
                if ends_within(game, second_after):
                    raise Failure(f"the game ended {game.ended_at - sent:.2f} s after SIGTERM, before "
                                  "the second signal: it was not stuck")
                os.kill(game.pid, later)
            game.wait_exit(SIGNAL_BOUND + END_TIMEOUT)
        finally:
            os.kill(d.x_server.pid, signal.SIGCONT)
        took = game.ended_at - sent
        print(f"X server stopped, SIGTERM{f' and {later.name} after {second_after} s' if later else ''} "
              f"to the end of the game: {1000 * took:.0f} ms")
        expect(took <= bound, f"the game ended {took:.2f} s after the first signal")
        expect(game.process.returncode == 0, f"exit status {game.process.returncode}: {game.stderr()}")
    return Check(run)


SERVER_BUFFER = "PULSE_LATENCY_MSEC"  # what the game sets for its own libpulse


def environ_of(pid: int) -> dict[str, str]:
    entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    return dict(entry.decode(errors="replace").split("=", 1) for entry in entries if b"=" in entry)


def children_environment(players: str | None) -> Check:
    """The game sets PULSE_LATENCY_MSEC for its own stream on SDL's pulseaudio driver; the
    programs its report starts (zenity, and the speech-dispatcher its talker autospawns, which
    outlives the game) do not get it. A value the player set reaches them as it was."""
    failing = Failing('Cannot play cue "welcome.wav": ', False,
                      lambda d: {"SDL_AUDIODRIVER": "pulseaudio", SERVER_BUFFER: players})

    def run(d: Desktop, programs: Programs):
        speech = Speech(d, STOPPED)
        try:
            game = start_failing(d, programs.game, failing, zenity=True, speech=speech)
            report = expect_zenity_box(d, game, failing)
            zenity = [pid for pid in game.box_processes()
                      if alive(pid) and Path(f"/proc/{pid}/comm").read_text().strip() == "zenity"]
            expect(len(zenity) == 1, f"zenity processes of the game: {zenity}")
            speech.wait_spoken(f"{TITLE}: {report}", BOX_TIMEOUT)
            server = int((speech.runtime / "pid" / "speech-dispatcher.pid").read_text().split()[0])
            for name, pid in (("zenity", zenity[0]), ("the speech-dispatcher it started", server)):
                found = environ_of(pid).get(SERVER_BUFFER)
                expect(found == players,
                       f"{name} has {SERVER_BUFFER}={found!r}, the player's was {players!r}")
            d.key("Return")
            expect_ends_with_status_one(game)
        finally:
            speech.close()
    return Check(run, sound_server=True)


# Markup, an entity, a backslash sequence, shell syntax, a leading dash and quotes: shown and
# spoken as they stand.
AWKWARD_TEXT = 'Cannot play cue "<b>7</b>&amp;.wav": it\'s \\n $HOME `id` <i>gone'


def text_as_it_stands() -> Check:
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING)
        folder = d.dir / "cues"
        folder.mkdir()
        shower = Game(d, programs.show_report, folder, dict(speech.env), zenity=True,
                      argv=[TITLE, AWKWARD_TEXT])
        expect_zenity_box(d, shower, Failing(AWKWARD_TEXT, True, lambda _: {}))
        speech.wait_spoken(f"{TITLE}: {AWKWARD_TEXT}", BOX_TIMEOUT)
        d.key("Return")
        expect_ends_with_status_one(shower)
    return Check(run)


VOICE_SECONDS = 1.0  # how long each utterance takes in the screen reader's check


def start_orca(d: Desktop, speech: Speech):
    """Starts Orca on the check's desktop and returns once it has spoken. Orca quits when it
    finds another Orca of the same user anywhere on the machine (pgrep -x orca), such as that
    of another check running at the same time: it is given a pgrep that finds none."""
    shim = d.dir / "orca-bin"
    shim.mkdir()
    (shim / "pgrep").write_text("#!/bin/sh\nexit 1\n")
    (shim / "pgrep").chmod(0o755)
    debug = d.dir / "orca.debug"
    orca = d.start("orca", ["orca", f"--debug-file={debug}"],
                   env={**d.env, "PATH": f"{shim}:{d.env['PATH']}"})
    wait_until(lambda: "end Screen reader on." in speech.spoken(), 60, "Orca to speak",
               explain=lambda: f"Orca running: {orca.poll() is None}, spoken: {speech.spoken()}, its "
                               f"debug file ends: {debug.read_text(errors='replace')[-800:] if debug.exists() else ''}")


def screen_reader_reads_the_box() -> Check:
    """With Orca running and speaking through the same speech-dispatcher: the game's spoken
    report is heard whole (a priority Orca does not cut off), then Orca reads the box, "Hollenby
    dialog" with the report and "OK push button"; Return still closes it."""
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, RUNNING, voice_seconds=VOICE_SECONDS)
        start_orca(d, speech)
        game = start_failing(d, programs.game, FAILURES["no_device"], zenity=True, speech=speech)
        report = expect_zenity_box(d, game, FAILURES["no_device"])
        ours, orcas = f"{TITLE}: {report}", f"{TITLE} dialog {report}"
        wait_until(lambda: "begin OK push button." in speech.spoken(), BOX_TIMEOUT,
                   "Orca to read the box's button", explain=lambda: f"spoken: {speech.spoken()}")
        spoken = speech.spoken()
        expect(f"end {ours}" in spoken, f"the game's report was cut off or not spoken: {spoken}")
        expect(f"begin {orcas}" in spoken, f"Orca did not read the dialog and the report: {spoken}")
        expect(spoken.index(f"end {ours}") < spoken.index(f"begin {orcas}"),
               f"Orca's reading came before the report had been spoken: {spoken}")
        d.key("Return")
        expect_ends_with_status_one(game)
    return Check(run)


def speech_state(state: str) -> Check:
    """With no display (so no box to wait for), the report reaches standard error and the game
    ends at once whatever speech-dispatcher is doing; it waits for a server that never answers
    no longer than its bound. Prints the time from the report to the end."""
    def run(d: Desktop, programs: Programs):
        speech = Speech(d, state)
        try:
            no_display = {"DISPLAY": None, "SDL_VIDEODRIVER": "dummy"}
            game = start_failing(d, programs.game, FAILURES["no_device"], zenity=True, speech=speech,
                                 extra_env=no_display)
            report, at = report_line(game, FAILURES["no_device"])
            expect_ends_with_status_one(game)
            delay = game.ended_at - at
            print(f"speech-dispatcher {state}: {1000 * delay:.0f} ms from the report to the end")
            errors = game.stderr()
            expect(f"{TITLE}: no message box: " in "\n".join(errors), f"standard error: {errors}")
            not_spoken = [line for line in errors if line.startswith(f"{TITLE}: not spoken: ")]
            if state in (ABSENT, STUCK, FROZEN):
                expect(len(not_spoken) == 1, f"no word of the report not being spoken: {errors}")
            else:
                expect(not not_spoken, f"the report was not spoken: {not_spoken}")
            if state in (FROZEN, STUCK, STOPPED):  # never answers, never starts; being started
                expect(delay <= SPEECH_BOUND + PROMPT, f"the game ended {delay:.2f} s after its report")
            else:
                expect(delay <= PROMPT, f"the game ended {delay:.2f} s after its report")
            if state in (STOPPED, RUNNING):
                speech.wait_spoken(f"{TITLE}: {report}", 10)
            if state == STUCK:
                left = processes_started_from(d, "3600")
                expect(not left, f"the stuck start of speech-dispatcher outlived the game: {left}")
        finally:
            speech.close()
    return Check(run)


CHECKS: dict[str, Check] = {}
for _name in FAILURES:
    CHECKS[f"zenity_box.{_name}"] = report_in_zenity_box(_name)
CHECKS["zenity_box.text_as_it_stands"] = text_as_it_stands()
CHECKS["zenity_box.read_by_orca"] = screen_reader_reads_the_box()
for _key in ("space", "Escape"):  # Return: every check of the table above
    CHECKS[f"zenity_box.closed_by_{_key}"] = key_closes_zenity_box(_key)
for _key in ("Return", "Escape"):
    CHECKS[f"sdl_box.closed_by_{_key}"] = key_closes_sdl_box(_key)
for _box in ("zenity", "sdl"):
    for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        CHECKS[f"signal.{_sig.name}_during_{_box}_box"] = signal_ends_box(_box, _sig)
for _state in STATES:
    CHECKS[f"speech.{_state}"] = speech_state(_state)
CHECKS["signal.SIGTERM_with_x_server_stopped"] = signals_with_x_server_stopped(None)
for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    CHECKS[f"signal.{_sig.name}_after_SIGTERM_with_x_server_stopped"] = signals_with_x_server_stopped(_sig)
CHECKS["children.without_the_games_server_buffer"] = children_environment(None)
CHECKS["children.with_the_players_server_buffer"] = children_environment("33")
# The game's own window; openbox, the window manager it was found unseen under.
CHECKS["screen_reader.tree"] = Check(screen_reader.tree, window_manager="openbox")
CHECKS["screen_reader.follows_focus"] = Check(
    lambda d, programs: screen_reader.follows_focus(d, programs, start_orca), window_manager="openbox")
CHECKS["screen_reader.no_session_bus"] = Check(screen_reader.without_bus(session_bus=False), sound_server=True,
                                               window_manager="openbox")
CHECKS["screen_reader.no_accessibility_bus"] = Check(screen_reader.without_bus(session_bus=True),
                                                     sound_server=True, window_manager="openbox",
                                                     accessibility_bus=False)
for _what in ("launcher", "bus"):
    CHECKS[f"screen_reader.frozen_{_what}"] = Check(screen_reader.frozen(_what), sound_server=True,
                                                    window_manager="openbox")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", help="the game's executable")
    parser.add_argument("--show-report", help="the test program that shows a given report")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("check", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CHECKS))
        return 0
    if args.check not in CHECKS or not args.game or not args.show_report:
        parser.error(f"give --game, --show-report and one of: {', '.join(CHECKS)}")
    check = CHECKS[args.check]
    try:
        desktop = Desktop(args.check.replace(".", "-"), check.window_manager, sound_server=check.sound_server,
                          accessibility_bus=check.accessibility_bus)
        try:
            check.run(desktop, Programs(str(Path(args.game).resolve()),
                                        str(Path(args.show_report).resolve())))
        finally:
            desktop.close()
    except Failure as failure:
        print(f"FAILED {args.check}: {failure}")
        return 1
    print(f"passed {args.check}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
