"""The scenarios: each plays the game as a player would, through the X server and the sound
server, and checks what was heard and how the program ended."""

import os
import signal
import statistics
import sys
import time
from dataclasses import dataclass
from typing import Callable

from .checks import ANY, after, between, expect_cues, expect_equal, expect_true
from .play import (WIN_CUES, escape_and_end, guess, hint_after, lost_after, number_cue,
                   play_again, select, start_game_and_wait, won_after)
from .session import GAME_SIZE, GAME_TITLE, Session
from .speech import wait_audible, wait_quiet
from .stalls import server_stopped_during_welcome, sink_suspended_during_welcome
from .stream_scenario import stream_at_sink_rate
from .waiting import Failure, wait_until
from .xserver import SCREEN

WHOLE, CUT = True, False
STARTUP = [("welcome.wav", WHOLE), ("selected.wav", WHOLE), ("1.wav", WHOLE)]
MAX_GAMES = 8  # a game is won by listening 7 times in 10; lost on purpose 9 times in 10
KEY_MARGIN = 0.1  # a key meant for a waited cue is sent at least this long before it is heard ending


def expect_inside(s: Session, presses, cue, what: str):
    """Each key press was sent while cue sounded and early enough for the game to be still
    waiting for it (it hands a cue's last sample to the sound server a little before it is heard)."""
    sent = [(at, s.press_sent_by(at)) for at in presses]
    expect_true(all(cue.start < sent_from and sent_by < cue.end - KEY_MARGIN for sent_from, sent_by in sent),
                f"{what}: the keys were not all sent while {cue.name} sounded "
                f"({[(round(a - cue.start, 3), round(b - cue.start, 3)) for a, b in sent]} s after its "
                f"start; it sounded {cue.end - cue.start:.3f} s)")


def expect_report(s: Session, game, mentions: str):
    """The game reports a failure: a line on standard error and its message box, which Enter
    dismisses; then it ends with status 1."""
    def reported():
        return next((line for line in game.stderr().splitlines()
                     if line.startswith(f"{GAME_TITLE}: ") and mentions in line), None)
    wait_until(reported, s.scaled(10), f"a report mentioning {mentions!r} on standard error",
               give_up=lambda: not game.running() and not reported(),
               explain=lambda: f"standard error was {game.stderr()!r}")
    game.reported_at = time.monotonic()
    box = s.wait_message_box(game)
    expect_true(not any(w.viewable for w in s.x.windows_named(GAME_TITLE) if (w.width, w.height) == GAME_SIZE),
                "the game's window is still shown behind its report")
    s.dismiss_message_box(box)
    s.expect_exit(game, 1, 10, "exit status after the report")


# --- start-up ----------------------------------------------------------------------------------

def keys_during_startup_are_dropped(s: Session):
    """Up, Down and Enter while "welcome.wav", "selected.wav" and "1.wav" sound are dropped: the
    first Up afterwards plays "2.wav"."""
    game = s.start_game()
    welcome = s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    during_welcome = [s.press(key) for key in ("Up", "Down", "Return", "Up")]
    selected = s.wait_cue("selected.wav", after=welcome.start, program=game)
    during_selected = [s.press("Up"), s.press("Return")]
    s.wait_cue("1.wav", after=selected.start, program=game)
    during_one = [s.press("Up")]
    s.wait_cue("1.wav", after=selected.start, ended=True, program=game)
    up = s.press("Up", expect="2.wav")
    s.wait_cue("2.wav", after=up, ended=True, program=game)
    escape_and_end(s, game)

    cues = s.heard_after_exit(game)
    expect_cues(cues, STARTUP + [("2.wav", WHOLE)], "heard")
    for presses, cue in zip((during_welcome, during_selected, during_one), cues):
        expect_inside(s, presses, cue, "start-up")


def escape_during_welcome(s: Session):
    """Escape while "welcome.wav" sounds cuts it off and ends the program, status 0, before any
    game begins: "selected.wav" is never heard."""
    game = s.start_game()
    s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    escape_and_end(s, game)
    expect_cues(s.heard_after_exit(game), [("welcome.wav", CUT)], "heard")


def window_as_the_x_server_sees_it(s: Session):
    """The window: caption "Hollenby", client area 312 x 213, centred on the screen, holding the
    keyboard focus without a click, so that keys reach the game."""
    holder = s.x.hold_focus_elsewhere(s.processes, s.config.time_scale)
    expect_equal(s.x.focused_window(), holder.wid, "the focus before the game starts")
    game = s.start_game()
    window = s.wait_game_window(game)
    expect_equal((window.width, window.height), GAME_SIZE, "client size")
    centre = ((SCREEN[0] - GAME_SIZE[0]) / 2, (SCREEN[1] - GAME_SIZE[1]) / 2)
    expect_true(abs(window.x - centre[0]) <= 1 and abs(window.y - centre[1]) <= 1,
                f"the window at ({window.x}, {window.y}) is not centred at {centre}")
    for prop in ("WM_NAME", "_NET_WM_NAME"):
        expect_true(s.x.property_of(window.wid, prop).endswith(f'= "{GAME_TITLE}"'),
                    f"{prop}: {s.x.property_of(window.wid, prop)}")
    wait_until(lambda: s.x.focused_window() == window.wid, s.scaled(5), "the game's window to take the focus",
               explain=lambda: f"the focus is on window {s.x.focused_window()}, not {window.wid}")

    s.wait_cue("1.wav", after=0, timeout=15, ended=True, program=game)
    up = s.press("Up", expect="2.wav")
    s.wait_cue("2.wav", after=up, program=game)
    expect_equal(s.x.focused_window(), window.wid, "the focused window after start-up")
    expect_true(s.x.property_of(window.wid, "_NET_WM_NAME").endswith(f'= "{GAME_TITLE}"'),
                "the caption changed during the game")
    escape_and_end(s, game)


# --- games ---------------------------------------------------------------------------------------

def game_won_by_listening(s: Session):
    """The harness finds the hidden number from the "high.wav" and "low.wav" hints, halving the
    numbers left, and presses Enter on it; a lost game is followed by another. Escape while the
    question's "yes.wav" sounds cuts it off and ends the program, status 0, without "thanks.wav"."""
    game = start_game_and_wait(s)
    selected = 1
    for _ in range(MAX_GAMES):
        low, high, tries = 1, 10, 3
        while True:
            expect_true(low <= high, f"the hints contradict each other: no number left ({low}-{high})")
            selected = select(s, game, selected, (low + high) // 2)
            enter, answer = guess(s, game)
            if answer.name == "correct.wav":
                return leave_after_win(s, game, enter, answer)
            hint = hint_after(s, game, answer)
            if hint.name == "high.wav":
                high = selected - 1
            else:
                low = selected + 1
            tries -= 1
            if tries == 0:
                lost_after(s, game, hint)
                play_again(s, game)
                selected = 1
                break
    raise Failure(f"no game won by listening in {MAX_GAMES} games")


def leave_after_win(s: Session, game, enter: float, correct):
    won_after(s, game, correct)
    escape_and_end(s, game)
    cues = after(s.heard_after_exit(game), enter)
    win = cues[1].name if len(cues) > 1 and cues[1].name in WIN_CUES else "win1-6.wav"
    expect_cues(cues, [("correct.wav", WHOLE), (win, WHOLE), ("playagain.wav", WHOLE), ("yes.wav", CUT)],
                "the win and Escape in the question")


def game_lost_yes_then_no(s: Session):
    """Three wrong guesses of 10 (each "sorry.wav" and "high.wav"), "GameOver.wav", the question;
    Down plays "no.wav" (a second key during it is dropped), Up "yes.wav", Enter starts a new game
    at "1.wav", whatever the last game selected. That game played out, the question is answered
    no: "no.wav", the farewell "thanks.wav" whole, and the end, status 0."""
    game = start_game_and_wait(s)
    selected = 1
    for _ in range(MAX_GAMES):
        selected = select(s, game, selected, 10)
        first_enter = None
        for _ in range(3):
            enter, answer = guess(s, game)
            first_enter = first_enter or enter
            if answer.name == "correct.wav":  # the hidden number was 10: play again
                won_after(s, game, answer)
                play_again(s, game)
                selected = 1
                break
            hint = hint_after(s, game, answer)
            expect_equal(hint.name, "high.wav", "the hint after guessing 10")
        else:
            break
    else:
        raise Failure(f"every one of {MAX_GAMES} games hid the number 10")
    lost_after(s, game, hint)

    down = s.press("Down", expect="no.wav")
    s.wait_cue("no.wav", after=down, program=game)
    dropped = [s.press("Up")]
    s.wait_cue("no.wav", after=down, ended=True, program=game)
    up = s.press("Up", expect="yes.wav")
    s.wait_cue("yes.wav", after=up, ended=True, program=game)
    play_again(s, game)
    up = s.press("Up", expect="2.wav")
    s.wait_cue("2.wav", after=up, program=game)

    cues = after(s.timeline(), first_enter)
    expect_cues(cues, [("sorry.wav", WHOLE), ("high.wav", WHOLE)] * 3 + [
        ("GameOver.wav", WHOLE), ("playagain.wav", WHOLE), ("yes.wav", CUT), ("no.wav", WHOLE),
        ("yes.wav", WHOLE), ("selected.wav", WHOLE), ("1.wav", WHOLE), ("2.wav", ANY)],
        "the lost game and the next")
    expect_inside(s, dropped, cues[9], "the key during the waited no.wav")

    play_out(s, game)
    down = s.press("Down", expect="no.wav")
    s.wait_cue("no.wav", after=down, ended=True, program=game)
    confirm = s.press("Return", expect="thanks.wav")
    s.wait_cue("thanks.wav", after=confirm, program=game)
    s.expect_exit(game, 0, 10, "exit status after the farewell")
    cues = after(s.heard_after_exit(game), down)
    expect_cues(cues, [("no.wav", WHOLE), ("thanks.wav", WHOLE)], "the answer no and the farewell")
    expect_true(game.started.ended_at - cues[-1].end < s.scaled(1.0),
                f"the program ended {game.started.ended_at - cues[-1].end:.2f} s after the farewell")


def play_out(s: Session, game):
    """Guesses the selected number until the game is over, won or lost: the question is open."""
    for _ in range(3):
        _, answer = guess(s, game)
        if answer.name == "correct.wav":
            won_after(s, game, answer)
            return
        hint = hint_after(s, game, answer)
    lost_after(s, game, hint)


# --- keys ----------------------------------------------------------------------------------------

def quick_presses_cut_cues(s: Session):
    """A number's cue is not waited for: Down at 1 replays "1.wav"; quick Ups each cut the cue
    before; an Enter while a number sounds is taken at once and its answer cuts the number off."""
    game = start_game_and_wait(s)
    down = s.press("Down", expect="1.wav")
    s.wait_cue("1.wav", after=down, ended=True, program=game)
    for number in (2, 3, 4):
        at = s.press("Up", expect=number_cue(number))
        s.wait_cue(number_cue(number), after=at, program=game)
    at = s.press("Up", expect="5.wav")
    s.wait_cue("5.wav", after=at, ended=True, program=game)
    select(s, game, 5, 4)
    enter, answer = guess(s, game)
    s.wait_cue(answer.name, after=enter, timeout=5, ended=True, program=game)
    escape_and_end(s, game)

    cues = after(s.heard_after_exit(game), down)
    expect_cues(cues[:7], [("1.wav", WHOLE), ("2.wav", CUT), ("3.wav", CUT), ("4.wav", CUT),
                           ("5.wav", WHOLE), ("4.wav", CUT), (answer.name, WHOLE)], "heard")


def held_up_steps_to_ten(s: Session):
    """Holding Up steps through 2 to 10 with the keyboard's auto-repeat, each number cutting off
    the last, then repeats "10.wav"; the last one, after the key is let go, sounds whole."""
    game = start_game_and_wait(s)
    held = s.key_down("Up")
    try:
        wait_until(lambda: sum(c.name == "10.wav" for c in after(s.timeline(), held)) >= 3,
                   s.scaled(10), "10.wav to repeat while Up is held", explain=s.explain)
    finally:
        s.key_up("Up")
    let_go = time.monotonic()
    s.wait_recorded(let_go + 1.0)  # any cue the last repeat started has ended by then
    escape = escape_and_end(s, game)

    cues = between(s.heard_after_exit(game), held, escape)
    tens = len(cues) - 8
    expect_true(tens >= 3, f"10.wav heard {tens} times")
    # The first repeat comes later than "2.wav" lasts; every later one cuts off the cue before.
    expect_cues(cues, [("2.wav", ANY)] + [(number_cue(n), CUT) for n in range(3, 10)]
                + [("10.wav", CUT)] * (tens - 1) + [("10.wav", WHOLE)], "heard while Up was held")


def escape_during_waited_cue(s: Session):
    """Escape while the first waited cue of a guess's answer sounds ends the program at once:
    the cue is cut off and nothing of the rest of the sequence is heard."""
    game = start_game_and_wait(s)
    enter, answer = guess(s, game)
    escape = escape_and_end(s, game, within=2)
    cues = after(s.heard_after_exit(game), enter)
    expect_cues(cues, [(answer.name, CUT)], "heard after Enter")
    expect_true(cues[0].end - escape < s.scaled(0.3),
                f"{answer.name} still sounded {cues[0].end - escape:.3f} s after Escape")
    sent = s.press_sent_by(escape)
    s.notes.append(f"after Escape (xdotool had returned): silent in {1000 * (cues[0].end - sent):.0f} ms, "
                   f"ended in {1000 * (game.started.ended_at - sent):.0f} ms")


ESCAPE_RUNS = 20


def escape_status_every_time(s: Session):
    """Escape ends the game with status 0 every time, run after run: as the welcome starts, and
    after a few quick numbers; each key makes SDL send its wake-up to the window just as the
    game may be removing it."""
    for run in range(ESCAPE_RUNS):
        started = time.monotonic()
        game = s.start_game()
        s.wait_game_window(game)  # the welcome is on its way: a cue cut off at once is hard to hear
        if run % 2:
            s.wait_cue("1.wav", after=started, timeout=15, ended=True, program=game)
            for _ in range(run % 4 + 1):
                s.press("Up")
        s.press("Escape")
        s.expect_exit(game, 0, 5, f"exit status after Escape, run {run + 1} of {ESCAPE_RUNS}")
        s.heard_after_exit(game)  # the next game's welcome is heard as a cue of its own
    s.notes.append(f"Escape ended the game with status 0 in {ESCAPE_RUNS} runs of {ESCAPE_RUNS}")


# --- failures ------------------------------------------------------------------------------------

def missing_number_cue(s: Session):
    """"2.wav" is missing from the pack: start-up goes as usual, and the first Up reports the
    missing file and ends the program with status 1, nothing more heard."""
    game = start_game_and_wait(s, s.cue_pack(leave_out=("2.wav",)))
    up = s.press("Up")
    expect_report(s, game, '"2.wav"')
    expect_cues(after(s.heard_after_exit(game), up), [], "heard after Up")


def missing_hint_cue(s: Session):
    """"high.wav" is missing: a guess of 10 plays "sorry.wav" whole, then reports the missing
    hint and ends with status 1."""
    game = start_game_and_wait(s, s.cue_pack(leave_out=("high.wav",)))
    selected = 1
    for _ in range(MAX_GAMES):
        selected = select(s, game, selected, 10)
        enter, answer = guess(s, game)
        if answer.name == "sorry.wav":
            break
        won_after(s, game, answer)  # the hidden number was 10: play again
        play_again(s, game)
        selected = 1
    else:
        raise Failure(f"every one of {MAX_GAMES} games hid the number 10")
    expect_report(s, game, '"high.wav"')
    expect_cues(after(s.heard_after_exit(game), enter), [("sorry.wav", WHOLE)], "heard after Enter")


def no_sound_server(s: Session):
    """No sound server can be reached: "Sound driver error." in a message box titled "Hollenby",
    the game's window never shown, exit status 1 once the box is dismissed."""
    maps = s.watch_window_maps()
    game = s.start_game(sound_reachable=False)
    s.wait_stderr_line(game, f"{GAME_TITLE}: Sound driver error.")

    def reason():  # the line after the report: the driver and SDL's own reason
        lines = game.stderr().splitlines()
        after_report = lines[lines.index(f"{GAME_TITLE}: Sound driver error.") + 1:]
        return after_report and after_report[0]
    why = wait_until(reason, s.scaled(5), "a line after the report", explain=game.stderr)
    expect_true(why.startswith(f"{GAME_TITLE}: SDL's ") and " audio driver" in why,
                f"the line after the report names no driver: {why!r}")
    box = s.wait_message_box(game)
    s.dismiss_message_box(box)
    s.expect_exit(game, 1, 10, "exit status")
    expect_true(GAME_SIZE not in maps.sizes_mapped(),
                f"a window of the game's size was shown: {maps.mapped}")
    expect_true((box.width, box.height) in maps.sizes_mapped(), "the message box's showing was not seen")


HANDOVER_MARGIN = 0.3
# Where SDL tells nothing of the loss (its pipewire driver, the server killed), the game sees it
# as a device that stopped taking samples: no progress for a second, looked at four times a
# second, and the report on its way.
UNTOLD_LOSS_BOUND = 1.6
# PulseAudio tells of the real sink's going only once it has moved the stream to the stand-in,
# about 2 s after the unload; the bound leaves room above that.
STAND_IN_BOUND = 3.0


def untold(s: Session, lose) -> bool:
    """Whether SDL leaves the game to find this loss itself: the server killed under SDL's
    pipewire driver, which the game picks itself when no driver is named."""
    return s.config.sound_server == "pipewire" and s.config.audio_driver is None and lose == s.sound.kill


def device_lost(s: Session, lose, during: str, bound: float | None = None):
    """Loses the sound device while a waited cue sounds; the report must come before that cue
    would have ended (at once, not at the next cue) or, where only the game can tell, within the
    bound of its watch, or within the bound given."""
    game = s.start_game()
    cue = s.wait_cue(during, after=0, timeout=15, program=game)
    lost = time.monotonic()
    lose()
    expect_report(s, game, "The sound device was lost.")
    reported = game.reported_at
    if untold(s, lose):
        bound = UNTOLD_LOSS_BOUND
    if bound is not None:
        expect_true(reported - lost < s.scaled(bound),
                    f"the loss was reported {reported - lost:.3f} s after it, beyond {bound} s")
    else:
        # A game that only notices at its next cue reports about when this one is handed over, a
        # little before its end would be heard.
        natural_end = cue.start + s.cue_seconds(cue.name) - HANDOVER_MARGIN
        expect_true(reported < natural_end,
                    f"the loss was reported {reported - lost:.3f} s after it, by when {cue.name} would "
                    f"have been over ({natural_end - lost:.3f} s after it): not at once")
    s.notes.append(f"the device loss was reported {1000 * (reported - lost):.0f} ms after it")


def device_lost_during_number(s: Session, lose):
    """Loses the sound device as a number's cue, which nothing waits for, starts: the game is
    idle in its event loop, and still reports the loss within the bound of its watch. Where the
    loss is quicker than the key, the cue cannot start: "the sound device is not running"."""
    game = start_game_and_wait(s)
    s.press("Up", expect="2.wav")
    lost = time.monotonic()
    lose()
    expect_report(s, game, "sound device")
    expect_true(game.reported_at - lost < s.scaled(UNTOLD_LOSS_BOUND),
                f"the loss was reported {game.reported_at - lost:.3f} s after it")
    s.notes.append(f"the device loss during a number was reported {1000 * (game.reported_at - lost):.0f} ms after it")


def sound_server_killed(s: Session):
    """The sound server dies while "welcome.wav" sounds: the game reports the lost device and
    ends with status 1, rather than going on in silence."""
    device_lost(s, s.sound.kill, during="welcome.wav")


def sink_unloaded(s: Session):
    """The sink the game plays into is unloaded while "welcome.wav" sounds: reported at once,
    status 1. PipeWire moves the stream to its stand-in "Dummy Output", which plays nowhere."""
    device_lost(s, s.sound.unload_sink, during="welcome.wav")


def sink_unloaded_stand_in_left(s: Session):
    """With a stand-in sink that plays nowhere kept ready for when no real one is left (PulseAudio's
    module-always-sink, as desktops load it; PipeWire makes one of its own), the only real sink
    goes while "welcome.wav" sounds: the stream moves to the stand-in, and the loss is reported."""
    bound = None
    if s.config.sound_server == "pulseaudio":
        s.sound.pactl("load-module", "module-always-sink")
        bound = STAND_IN_BOUND
    device_lost(s, s.sound.unload_sink, during="welcome.wav", bound=bound)


def sound_server_killed_during_number(s: Session):
    device_lost_during_number(s, s.sound.kill)


def sink_unloaded_during_number(s: Session):
    device_lost_during_number(s, s.sound.unload_sink)


BUSY_PROCESSES = 4


def whole_game_on_a_loaded_machine(s: Session):
    """Four processes keep four cores busy while a whole game is played and left with the
    farewell: the watch over the device never takes the load for a lost device, so the game
    ends as the player chose, status 0."""
    for _ in range(BUSY_PROCESSES):
        s.processes.start("busy", [sys.executable, "-c", "while True: pass"])
    game = start_game_and_wait(s)
    select(s, game, 1, 4)
    play_out(s, game)
    down = s.press("Down", expect="no.wav")
    s.wait_cue("no.wav", after=down, ended=True, program=game)
    confirm = s.press("Return", expect="thanks.wav")
    s.wait_cue("thanks.wav", after=confirm, timeout=8, program=game)
    s.expect_exit(game, 0, 10, "exit status after the farewell on a loaded machine")


# --- signals -------------------------------------------------------------------------------------

SIGNAL_BOUND = 1.0  # an end signal ends the game within this, whatever it is doing
END_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def expect_signal_ends(s: Session, game, sig: signal.Signals, status: int, moment: str):
    """Sends sig to the game: it must end within the bound with the given status, and leave no
    window of its own (the game's or its report box) on the X server."""
    sent = time.monotonic()
    os.kill(game.started.pid, sig)
    s.expect_exit(game, status, SIGNAL_BOUND + 5, f"exit status after {sig.name} {moment}")
    took = game.started.ended_at - sent
    expect_true(took <= s.scaled(SIGNAL_BOUND), f"the game ended {took:.2f} s after {sig.name} {moment}")
    wait_until(lambda: not s.x.windows_named(GAME_TITLE), s.scaled(2), "the game's windows to go with it",
               explain=lambda: f"left on the X server: {s.x.windows_named(GAME_TITLE)}")
    s.heard_after_exit(game)
    s.notes.append(f"{sig.name} {moment}: ended in {1000 * took:.0f} ms, status {status}")


def game_in_welcome(s: Session, pack=None):
    """Starts one more game in the session; returns it once its welcome is heard. Each game
    before it must have ended and been heard out (Session.heard_after_exit), so that its welcome
    is not heard as the last one's going on."""
    started = time.monotonic()
    game = s.start_game(pack)
    s.wait_cue("welcome.wav", after=started, timeout=15, program=game)
    return game, started


def game_begun(s: Session, pack=None):
    """Starts one more game in the session; returns it once its first game has begun."""
    game, started = game_in_welcome(s, pack)
    s.wait_cue("1.wav", after=started, timeout=15, ended=True, program=game)
    return game


def signals_during_welcome(s: Session):
    """Each end signal while "welcome.wav" sounds ends the game within a second, status 0."""
    for sig in END_SIGNALS:
        game, _ = game_in_welcome(s)
        expect_signal_ends(s, game, sig, 0, "during the welcome")


def signals_during_number(s: Session):
    """Each end signal as a number's cue sounds, the game idle in its event loop: status 0."""
    for sig in END_SIGNALS:
        game = game_begun(s)
        at = s.press("Up", expect="2.wav")
        s.wait_cue("2.wav", after=at, program=game)
        expect_signal_ends(s, game, sig, 0, "during a number")


def signals_during_question(s: Session):
    """Each end signal while the play-again question is open: status 0."""
    for sig in END_SIGNALS:
        game = game_begun(s)
        play_out(s, game)
        expect_signal_ends(s, game, sig, 0, "during the question")


def signals_during_report(s: Session):
    """Each end signal while the report of a failure is up (a missing cue): status 1, the box
    gone with the game."""
    for sig in END_SIGNALS:
        game = game_begun(s, s.cue_pack(leave_out=("2.wav",)))
        s.press("Up")
        s.wait_message_box(game)
        expect_signal_ends(s, game, sig, 1, "during the report")


def signals_with_x_server_stopped(s: Session):
    """Each end signal while the game is stuck in Xlib, its X server stopped during the
    welcome: nothing the game waits for will come, and it still ends within a second."""
    for sig in END_SIGNALS:
        game, _ = game_in_welcome(s)
        os.kill(s.x.server.pid, signal.SIGSTOP)
        try:
            sent = time.monotonic()
            os.kill(game.started.pid, sig)
            ended = game.started.wait_end(s.scaled(SIGNAL_BOUND + 5))
        finally:
            os.kill(s.x.server.pid, signal.SIGCONT)
        expect_true(ended, f"the game did not end after {sig.name} with its X server stopped")
        took = game.started.ended_at - sent
        expect_true(took <= s.scaled(SIGNAL_BOUND), f"the game ended {took:.2f} s after {sig.name}")
        expect_equal(game.status, 0, f"exit status after {sig.name}")
        s.heard_after_exit(game)
        s.notes.append(f"{sig.name} with the X server stopped: ended in {1000 * took:.0f} ms")


# --- latency -------------------------------------------------------------------------------------

LATENCY_PRESSES = 12
# Key press to sound, bounded for a busy two-core machine, with room above what BENCHMARKS.md
# ("Today's figures") measures on a quiet one; a cue that opened with 50 ms of silence would show
# as a median above the first bound.
LATENCY_MEDIAN_MS = 45
LATENCY_MAX_MS = 250


def expect_prompt(s: Session, ms: list[float], what: str):
    median, worst = statistics.median(ms), max(ms)
    expect_true(median <= s.scaled(LATENCY_MEDIAN_MS) and worst <= s.scaled(LATENCY_MAX_MS),
                f"{what}: key press to sound median {median:.1f} ms, max {worst:.1f} ms, n={len(ms)} "
                f"(bounds {s.scaled(LATENCY_MEDIAN_MS):.0f} and {s.scaled(LATENCY_MAX_MS):.0f} ms)")


def latency_against_reference(s: Session):
    """Key press to cue, for the game and, in the same session, for the minimal SDL player."""
    game = start_game_and_wait(s)
    for i in range(LATENCY_PRESSES):
        key, cue = ("Up", "2.wav") if i % 2 == 0 else ("Down", "1.wav")
        at = s.press(key, expect=cue)
        s.wait_cue(cue, after=at, ended=True, program=game)
    escape_and_end(s, game)

    pack = s.cue_pack()
    reference = s.start("reference", s.config.reference + [str(pack / "5.wav")], cwd=pack)
    window = s.x.wait_window("reference", s.scaled(20), "the reference player's window",
                             give_up=lambda: not reference.running())
    s.x.focus(window.wid)
    for _ in range(LATENCY_PRESSES):
        at = s.press("space", expect="5.wav", program="reference")
        s.wait_cue("5.wav", after=at, ended=True, program=reference)
    s.press("Escape", program="reference")
    s.expect_exit(reference, 0, 5, "the reference player's exit status")
    for label in ("game", "reference"):
        expect_equal(len(s.latencies(label)), LATENCY_PRESSES, f"key presses answered by the {label}")
    expect_prompt(s, [1000 * t for t in s.latencies("game")], "the game")


SPEECH_ROUNDS = 2  # each round steps from 1 up to 10 and down again: every number cue is heard
QUIET_AFTER_NUMBER = 0.25  # longer than any pause inside a spoken number (under 0.13 s)


def key_to_speech(s: Session):
    """Key press to the first audible sample of the spoken number, for every number cue of the
    built pack: what a player waits for, the pack's own lead-in included."""
    pack = s.config.speech_pack
    expect_true(pack is not None and all((pack / number_cue(n)).is_file() for n in range(1, 11)),
                f"no spoken pack in {pack} (build the game first)")
    game = s.start_game(pack)
    s.wait_game_window(game)
    heard = wait_audible(s, 0, 20, "the welcome to be heard")
    # The start-up cues are over once the game has been quiet longer than any pause inside a cue.
    wait_quiet(s, 0.8, heard, 60, "the start-up cues to end")
    per_number = {n: [] for n in range(1, 11)}
    selected = 1
    for _ in range(SPEECH_ROUNDS):
        for step in [1] * 9 + [-1] * 9:
            selected += step
            at = s.press("Up" if step > 0 else "Down")
            heard = wait_audible(s, at, 3, f"{number_cue(selected)} to be heard")
            per_number[selected].append(1000 * (heard - s.press_sent_by(at)))
            wait_quiet(s, QUIET_AFTER_NUMBER, heard, 5, f"{number_cue(selected)} to end")
    escape_and_end(s, game)
    for n, ms in per_number.items():
        s.notes.append(f"speech {number_cue(n):<7}: key press sent -> first audible (-40 dBFS): "
                       f"median {statistics.median(ms):5.1f} ms, max {max(ms):5.1f} ms, n={len(ms)}")
    every = [v for ms in per_number.values() for v in ms]
    s.notes.append(f"speech, every number: median {statistics.median(every):5.1f} ms, "
                   f"max {max(every):5.1f} ms, n={len(every)}, pack {pack}")
    slowest = max(per_number, key=lambda n: statistics.median(per_number[n]))
    expect_prompt(s, per_number[slowest], f"the slowest number cue, {number_cue(slowest)}")
    expect_prompt(s, every, "every number cue")


@dataclass(frozen=True)
class Scenario:
    run: Callable[[Session], None]
    sound_server: bool = True
    own_pack: bool = True  # the game plays the harness's cue pack, so all it plays is read


SCENARIOS = {
    "startup_keys_dropped": Scenario(keys_during_startup_are_dropped),
    "escape_during_welcome": Scenario(escape_during_welcome),
    "window": Scenario(window_as_the_x_server_sees_it),
    "game_won_by_listening": Scenario(game_won_by_listening),
    "game_lost_yes_then_no": Scenario(game_lost_yes_then_no),
    "quick_presses_cut_cues": Scenario(quick_presses_cut_cues),
    "held_up_steps_to_ten": Scenario(held_up_steps_to_ten),
    "escape_during_waited_cue": Scenario(escape_during_waited_cue),
    "escape_status_every_time": Scenario(escape_status_every_time),
    "missing_number_cue": Scenario(missing_number_cue),
    "missing_hint_cue": Scenario(missing_hint_cue),
    "no_sound_server": Scenario(no_sound_server, sound_server=False),
    "sound_server_killed": Scenario(sound_server_killed),
    "sink_unloaded": Scenario(sink_unloaded),
    "sink_unloaded_stand_in_left": Scenario(sink_unloaded_stand_in_left),
    "sound_server_killed_during_number": Scenario(sound_server_killed_during_number),
    "sink_unloaded_during_number": Scenario(sink_unloaded_during_number),
    "server_stopped_during_welcome": Scenario(server_stopped_during_welcome),
    "sink_suspended_during_welcome": Scenario(sink_suspended_during_welcome),
    "whole_game_on_a_loaded_machine": Scenario(whole_game_on_a_loaded_machine),
    "signals_during_welcome": Scenario(signals_during_welcome),
    "signals_during_number": Scenario(signals_during_number),
    "signals_during_question": Scenario(signals_during_question),
    "signals_during_report": Scenario(signals_during_report),
    "signals_with_x_server_stopped": Scenario(signals_with_x_server_stopped),
    "latency": Scenario(latency_against_reference),
    "key_to_speech": Scenario(key_to_speech, own_pack=False),
    "stream_at_sink_rate": Scenario(stream_at_sink_rate),
}
