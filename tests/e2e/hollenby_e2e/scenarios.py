"""The scenarios: each plays the game as a player would, through the X server and the sound
server, and checks what was heard and how the program ended."""

from .checks import ANY, after, expect_cues, expect_equal, expect_true
from .session import Session

WHOLE, CUT = True, False
STARTUP = [("welcome.wav", WHOLE), ("selected.wav", WHOLE), ("1.wav", WHOLE)]
EXIT_SECONDS = 5  # how long the end of the program may take once it is due


def start_game_and_wait(s: Session, pack=None):
    """Starts the game and waits until the first game has begun ("1.wav" has ended)."""
    game = s.start_game(pack)
    s.wait_game_window(game)
    begun = s.wait_cue("1.wav", after=0, timeout=15, ended=True, program=game)
    return game, begun


def escape_and_end(s: Session, game) -> float:
    """Ends the game with Escape; checks the exit status 0 and returns when it was sent."""
    sent = s.press("Escape")
    expect_equal(s.wait_exit(game, EXIT_SECONDS), 0, "exit status after Escape")
    return sent


def expect_inside(presses, cue, what: str):
    """Each key press was sent while cue sounded, early enough for the game to be still waiting
    for it: it hands a cue's last sample to the sound server a little before it is heard."""
    margin = 0.1
    expect_true(all(cue.start < at < cue.end - margin for at in presses),
                f"{what}: the keys were not all sent while {cue.name} sounded "
                f"({[round(at - cue.start, 3) for at in presses]} s after its start, "
                f"which lasted {cue.end - cue.start:.3f} s)")


def keys_during_startup_are_dropped(s: Session):
    """Up, Down and Enter while "welcome.wav", "selected.wav" and "1.wav" sound are dropped: the
    first Up afterwards plays "2.wav"."""
    game = s.start_game()
    welcome = s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    during_welcome = [s.press(key) for key in ("Up", "Down", "Enter", "Up")]
    selected = s.wait_cue("selected.wav", after=welcome.start, program=game)
    during_selected = [s.press("Up"), s.press("Enter")]
    s.wait_cue("1.wav", after=selected.start, program=game)
    during_one = [s.press("Up")]
    s.wait_cue("1.wav", after=selected.start, ended=True, program=game)
    up = s.press("Up", expect="2.wav")
    s.wait_cue("2.wav", after=up, ended=True, program=game)
    escape_and_end(s, game)

    cues = s.heard_after_exit(game)
    expect_cues(cues, STARTUP + [("2.wav", WHOLE)], "heard")
    for presses, cue in zip((during_welcome, during_selected, during_one), cues):
        expect_inside(presses, cue, "start-up")


SCENARIOS = {
    "startup_keys_dropped": keys_during_startup_are_dropped,
}
