"""Checks of a timeline of heard cues and of a program's end, failing with what was seen."""

from .waiting import Failure

# A cue's start, read off the recording, may seem this much earlier than it was: a key press
# this close after it still counts as before it.
EARLY = 0.005

ANY = None  # in an expected timeline: whole or cut, either will do


def expect_cues(cues, expected, what: str):
    """cues must be exactly the expected (name, whole) pairs, in order, and none may have a fault
    (a piece of it played twice, a stray piece, samples the server changed)."""
    seen = [(c.name, c.whole) for c in cues]
    ok = not any(c.longer_ms or c.faults for c in cues) and len(seen) == len(expected) and all(
        name == want_name and (want_whole is ANY or whole == want_whole)
        for (name, whole), (want_name, want_whole) in zip(seen, expected))
    if not ok:
        def show(pairs):
            return ", ".join(f"{n}({'any' if w is ANY else 'whole' if w else 'cut'})" for n, w in pairs)
        raise Failure(f"{what}: expected {show(expected)}\n  heard {show(seen)}\n  "
                      + "\n  ".join(str(c) for c in cues))


def expect_equal(actual, expected, what: str):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def expect_true(condition: bool, what: str):
    if not condition:
        raise Failure(what)


def after(cues, moment: float):
    """The cues that started after the given moment."""
    return [c for c in cues if c.start >= moment - EARLY]


def between(cues, begin: float, end: float):
    return [c for c in cues if begin - EARLY <= c.start < end]
