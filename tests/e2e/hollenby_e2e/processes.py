"""Every process a scenario starts, each in a process group of its own, so that stopping the
scenario stops them and whatever they started, also after a failed check or a hang."""

import ctypes
import os
import signal
import subprocess
import threading
import time

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def own_group_dying_with_harness():
    # Runs in the child before exec: a group of its own, and SIGKILL should the harness itself
    # be killed (by ctest's timeout, say) before it could clean up.
    os.setpgid(0, 0)
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


class Started:
    """One started process; remembers when it ended."""

    def __init__(self, name: str, popen: subprocess.Popen):
        self.name = name
        self.popen = popen
        self.started_at = time.monotonic()
        self.ended_at: float | None = None
        self.cpu_seconds: float | None = None  # user and system time, once it has ended
        self._watch = threading.Thread(target=self._wait, daemon=True)
        self._watch.start()

    def _wait(self):
        _, status, usage = os.wait4(self.popen.pid, 0)
        self.popen.returncode = os.waitstatus_to_exitcode(status)
        self.cpu_seconds = usage.ru_utime + usage.ru_stime
        self.ended_at = time.monotonic()

    @property
    def pid(self) -> int:
        return self.popen.pid

    @property
    def status(self) -> int | None:
        """The exit status, or None while it runs; a signal shows as 128 + its number."""
        code = self.popen.returncode if self.ended_at is not None else None
        return None if code is None else (128 - code if code < 0 else code)

    def running(self) -> bool:
        return self.ended_at is None

    def wait_end(self, timeout: float) -> bool:
        self._watch.join(timeout)
        return not self._watch.is_alive()

    def kill(self):
        """SIGKILL to the whole group, as a crash would end it."""
        try:
            os.killpg(self.popen.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def stop(self, grace: float = 2.0):
        """Ends the whole group: SIGTERM, then SIGKILL for what is left after the grace time."""
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
            try:
                os.killpg(self.popen.pid, sig)
            except ProcessLookupError:
                return  # the group is empty: everything in it has ended
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                if not self._group_alive():
                    return
                time.sleep(0.01)

    def _group_alive(self) -> bool:
        if self.running():
            return True
        try:
            os.killpg(self.popen.pid, 0)
            return True
        except ProcessLookupError:
            return False


class ProcessSet:
    """Starts processes and stops them all, the last started first."""

    def __init__(self):
        self._started: list[Started] = []

    def start(self, name: str, argv: list[str], **popen_args) -> Started:
        popen = subprocess.Popen(argv, preexec_fn=own_group_dying_with_harness,
                                 stdin=subprocess.DEVNULL, **popen_args)
        started = Started(name, popen)
        self._started.append(started)
        return started

    def stop_all(self):
        while self._started:
            self._started.pop().stop()
