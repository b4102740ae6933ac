"""Speech in the recording, for the built spoken packs, which the coded pack's reading cannot name: when
a spoken cue first becomes audible, and when the game has fallen quiet again."""

import numpy as np

from .session import Session
from .waiting import wait_until

AUDIBLE = 328  # -40 dBFS: the first sample a player can hear


def first_audible(s: Session, moment: float) -> float | None:
    """The harness time of the first audible sample recorded at or after moment, if any."""
    start = s.recorder.index_at(moment)
    loud = np.flatnonzero(np.abs(s.recorder.samples()[start:].astype(np.int32)) >= AUDIBLE)
    return s.recorder.time_of(start + int(loud[0])) if loud.size else None


def quiet_for(s: Session, seconds: float, since: float) -> bool:
    """Nothing audible in the last seconds of the recording, all of it after since."""
    x = s.recorder.samples()
    n = int(seconds * s.recorder.rate)
    return (x.size - n >= s.recorder.index_at(since)
            and not np.any(np.abs(x[-n:].astype(np.int32)) >= AUDIBLE))


def wait_audible(s: Session, after: float, timeout: float, what: str) -> float:
    return wait_until(lambda: first_audible(s, after), s.scaled(timeout), what,
                      give_up=s.recorder.ended, explain=s.explain)


def wait_quiet(s: Session, seconds: float, since: float, timeout: float, what: str):
    wait_until(lambda: quiet_for(s, seconds, since), s.scaled(timeout), what,
               give_up=s.recorder.ended, explain=s.explain)
