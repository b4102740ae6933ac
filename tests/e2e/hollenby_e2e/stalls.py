"""A sound server that pauses without going away, as a player's desktop makes it every day: the
server stopped (SIGSTOP, then SIGCONT) or its sink suspended (`pactl suspend-sink`). The game
waits such a pause out: the cue goes on whole from where it stopped, the next key is heard, and
Escape during the pause ends the game at once. Shared by the scenarios and the measurement of
stalls and losses (bench_stalls.py)."""

import re
import time
from dataclasses import dataclass

from .checks import expect_true
from .session import Cue, Program, Session
from .waiting import Failure, wait_until

LOST = "The sound device was lost."
# Escape while the device stalls ends the game within this, from the press sent: nothing of the
# game waits on the stalled server, which would hold it for the whole stall (1.5 s here). The
# goal is 100 ms, and the plain build takes about 40 (BENCHMARKS.md, "Stalls and losses"); the
# sanitizer build on two busy cores took 103 to 108 ms, so the check leaves it room.
ESCAPE_IN_STALL = 0.25


@dataclass(frozen=True)
class Stall:
    name: str
    begin: object  # Session -> None
    end: object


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


def recording_went_quiet(s: Session, stall: Stall, game: Program, ended: float, within: float = 1.0) -> bool:
    """Whether nothing was recorded in the second after a suspend of the sink ended, though the
    game plays on: PipeWire 0.3.65 leaves a recording stream that ran through a suspend of its
    sink paused for good (what plays into the sink goes on: a fresh recording hears it). Then the
    sink is recorded afresh. A stopped server's recording goes on: a cue over by then is quiet."""
    if stall is not SINK_SUSPENDED:
        return False
    game.started.wait_end(s.scaled(within))  # a second of what the game plays, if it is heard
    if any(c.end > ended + 0.05 for c in s.timeline()):
        return False
    s.record_anew()
    return True


def first_key_heard(s: Session, game: Program, key: str, cue: str, tries: int = 10) -> Cue:
    """Presses the key until its cue is heard: keys during the start-up's waited cues are dropped,
    and the one the game takes first starts the cue."""
    for _ in range(tries):
        at = s.press(key, expect=cue)
        try:
            return s.wait_cue(cue, after=at, timeout=1, program=game)
        except Failure:
            if not game.running():
                raise
    raise Failure(f"{key} was never answered with {cue}" + s.explain())


# PipeWire, going on after it was stopped, was heard to play a cycle or two of a stream twice, a
# plain SDL program's as well as the game's (7 of 12 runs of the reference player, both SDL
# drivers): up to this many frames at a time.
SERVER_REPEAT_FRAMES = 512


def servers_own_pieces(heard: Cue) -> bool:
    """Whether every fault of the cue is a piece heard twice or out of place no longer than what
    PipeWire plays so after a stop."""
    spans = [re.search(r"frames (\d+) to (\d+) (played again|of its file)", fault) for fault in heard.faults]
    return bool(spans) and all(m and int(m.group(2)) - int(m.group(1)) < SERVER_REPEAT_FRAMES for m in spans)


def excuses_server_pieces(s: Session, stall: Stall) -> bool:
    return stall is SERVER_STOPPED and s.config.sound_server == "pipewire"


def server_repeats(s: Session, stall: Stall, heard: Cue) -> bool:
    """Whether every piece of the cue heard twice is one PipeWire plays so after a stop."""
    return excuses_server_pieces(s, stall) and servers_own_pieces(heard)


def whole_after(s: Session, game: Program, cue: Cue, timeout: float, stall: Stall | None = None) -> Cue:
    """The paused cue once it has gone on to its last frame: heard whole, every frame once (but
    for what a stopped PipeWire plays twice, noted)."""
    def done():
        return next((c for c in s.timeline() if c.name == cue.name and abs(c.start - cue.start) < 0.05
                     and c.whole), None)
    heard = wait_until(done, s.scaled(timeout), f"{cue.name} to go on to its end after the stall",
                       give_up=lambda: not game.running(), explain=s.explain)
    # Frames the server dropped as it went on are its own (paused_lost_ms, a stream's start at
    # most, or the reading would have found a stray piece); none may be played twice.
    if stall is None or not server_repeats(s, stall, heard):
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


STALL_SECONDS = 1.5  # past the second the game once took a silent device for a lost one


def stall_waited_out(s: Session, stall: Stall):
    """The stall for 1.5 s while "welcome.wav", a waited cue, sounds: the game goes on; the
    welcome is heard whole, every frame once; the start-up follows and the next key is heard;
    then Escape in a second stall, during a number, ends the game at once with status 0."""
    from .play import number_cue
    game = s.start_game()
    welcome = s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    if excuses_server_pieces(s, stall):
        s.server_pieces_after = time.monotonic()
    hold(s, stall, game, s.scaled(STALL_SECONDS))
    if recording_went_quiet(s, stall, game, time.monotonic()):
        s.notes.append(f"{stall.name}: the recording stayed paused; recorded afresh")
        # The rest of the start-up may have gone by unrecorded: Up until the game answers it.
        first_key_heard(s, game, "Up", number_cue(2))
    else:
        whole_after(s, game, welcome, timeout=15, stall=stall)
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
