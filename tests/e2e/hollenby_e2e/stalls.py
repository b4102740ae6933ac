"""A sound server that pauses without going away, as a player's desktop makes it every day: the
server stopped (SIGSTOP, then SIGCONT) or its sink suspended (`pactl suspend-sink`). The game
waits such a pause out: the cue goes on whole from where it stopped, the next key is heard, and
Escape during the pause ends the game at once. Shared by the scenarios and the measurement of
stalls and losses (bench_stalls.py)."""

import time
from dataclasses import dataclass

from .checks import expect_true
from .session import Cue, Program, Session
from .waiting import Failure, wait_until

LOST = "The sound device was lost."
# Escape while the device stalls ends the game within this, from the press sent: nothing of the
# game waits on the stalled server.
ESCAPE_IN_STALL = 0.1


@dataclass(frozen=True)
class Stall:
    name: str
    begin: object  # Session -> None
    end: object

    def muted_after(self, s: Session) -> bool:
        """PipeWire 0.3.65 leaves a stream it suspended paused for good, for any client: after it
        nothing the game plays is heard (README, "The sound device")."""
        return self is SINK_SUSPENDED and s.config.sound_server == "pipewire"


SERVER_STOPPED = Stall("server stopped", lambda s: s.sound.stop(), lambda s: s.sound.resume())
SINK_SUSPENDED = Stall("sink suspended", lambda s: s.sound.suspend_sink(True),
                       lambda s: s.sound.suspend_sink(False))
STALLS = {"server_stopped": SERVER_STOPPED, "sink_suspended": SINK_SUSPENDED}


def reported_lost(game: Program) -> bool:
    return any(LOST in line for line in game.stderr().splitlines())


def hold(s: Session, stall: Stall, game: Program, seconds: float):
    """The stall for that long; the game must neither end nor report a loss meanwhile."""
    stall.begin(s)
    try:
        ended = game.started.wait_end(seconds)  # the game must not end: this waits the stall out
    finally:
        stall.end(s)
    expect_true(not ended and not reported_lost(game),
                f"the game ended in a {seconds:.1f} s {stall.name}, status {game.status}: {game.stderr()!r}")


def whole_after(s: Session, game: Program, cue: Cue, timeout: float) -> Cue:
    """The paused cue once it has gone on to its last frame: heard whole, every frame once."""
    def done():
        return next((c for c in s.timeline() if c.name == cue.name and abs(c.start - cue.start) < 0.05
                     and c.whole), None)
    heard = wait_until(done, s.scaled(timeout), f"{cue.name} to go on to its end after the stall",
                       give_up=lambda: not game.running(), explain=s.explain)
    # Frames the server dropped as it went on are its own (paused_lost_ms, a stream's start at
    # most, or the reading would have found a stray piece); none may be played twice.
    expect_true(not heard.faults and not heard.longer_ms, f"{cue.name} did not go on whole: {heard}")
    s.notes.append(f"after the stall: {heard}")
    return heard


def escape_in_stall(s: Session, stall: Stall, game: Program, after: float = 0.5) -> float:
    """Escape while the stall has lasted a while: the game ends within ESCAPE_IN_STALL, status 0.
    Returns how long it took from the press sent."""
    stall.begin(s)
    try:
        expect_true(not game.started.wait_end(after), f"the game ended in the {stall.name} before Escape")
        at = s.press("Escape")
        ended = game.started.wait_end(s.scaled(5))
    finally:
        stall.end(s)
    expect_true(ended, f"Escape in a {stall.name} did not end the game" + s.explain())
    took = game.started.ended_at - s.press_sent_by(at)
    expect_true(game.status == 0, f"exit status after Escape in a {stall.name}: {game.status}")
    expect_true(took <= s.scaled(ESCAPE_IN_STALL),
                f"Escape in a {stall.name} ended the game in {1000 * took:.0f} ms")
    return took


def expect_no_ending(s: Session, game: Program):
    if not game.running() or reported_lost(game):
        raise Failure(f"the game ended after a stall: status {game.status}, {game.stderr()!r}")


STALL_SECONDS = 1.5  # past the second the game once took a silent device for a lost one


def stall_waited_out(s: Session, stall: Stall):
    """The stall for 1.5 s while "welcome.wav", a waited cue, sounds: the game goes on; the
    welcome is heard whole, every frame once; the start-up follows and the next key is heard;
    then Escape in a second stall, during a number, ends the game at once with status 0."""
    from .play import number_cue
    game = s.start_game()
    welcome = s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    hold(s, stall, game, s.scaled(STALL_SECONDS))
    if stall.muted_after(s):
        s.notes.append(f"{stall.name}: PipeWire keeps the stream muted afterwards; the game goes on")
        s.press("Up")  # taken as ever, though nothing is heard
        expect_no_ending(s, game)
    else:
        whole_after(s, game, welcome, timeout=15)
        s.wait_cue("1.wav", after=welcome.start, timeout=10, ended=True, program=game)
        up = s.press("Up", expect=number_cue(2))
        s.wait_cue(number_cue(2), after=up, program=game)
    took = escape_in_stall(s, stall, game)
    s.notes.append(f"Escape in a {stall.name}: ended in {1000 * took:.0f} ms")
    s.heard_after_exit(game)


def server_stopped_during_welcome(s: Session):
    stall_waited_out(s, SERVER_STOPPED)


def sink_suspended_during_welcome(s: Session):
    stall_waited_out(s, SINK_SUSPENDED)
