"""Bounded waits for an event, and the failure a scenario reports."""

import time


class Failure(Exception):
    """A check that did not hold, or an event that did not come in time."""


POLL = 0.005  # seconds between two looks at what is being waited for


def wait_until(condition, timeout: float, what: str, give_up=None, explain=None, poll: float = POLL):
    """Returns condition()'s first true value; fails after timeout seconds, or at once when
    give_up() turns true (the thing waited on can no longer happen). A caller whose condition
    is costly, or that measures timing, looks less often with a longer poll."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if give_up is not None and give_up():
            raise Failure(f"gave up waiting for {what}" + (f": {explain()}" if explain else ""))
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.1f} s waiting for {what}"
                          + (f": {explain()}" if explain else ""))
        time.sleep(poll)
