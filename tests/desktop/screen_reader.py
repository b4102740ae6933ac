"""Orca on GNOME's Wayland session, following the focus into the game and out of it with
Alt+Tab: the report checks' speech-dispatcher (a voice that writes to a file) and Orca, on this
harness's desktop."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from e2e.hollenby_e2e.waiting import Failure as ReportFailure  # noqa: E402
from report.report_check import start_orca  # noqa: E402
from report.speech import RUNNING, Speech  # noqa: E402

from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402

VOICE_SECONDS = 0.2
SPOKEN_TIMEOUT = 30.0
FAILURES = (Failure, ReportFailure)  # the same class, reached by two import paths


class ForReport:
    """This harness's desktop as the report checks' helpers use theirs."""

    def __init__(self, desktop):
        self._desktop = desktop
        # The game's environment keeps it from speech-dispatcher; the screen reader's reaches it.
        self.env = {key: value for key, value in desktop.env.items() if not key.startswith("SPEECHD_")}
        self.dir = desktop.home

    def start(self, name: str, argv: list[str], env: dict | None = None) -> subprocess.Popen:
        log = open(self._desktop.out / f"{name}.log", "wb")
        return self._desktop.processes.start(name, argv, env=env or self.env, stdout=log, stderr=log).popen

    def run(self, *argv: str, check: bool = True, env: dict | None = None, timeout: float = 20):
        done = subprocess.run(list(argv), env=env or self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
        return done


class Listener:
    """speech-dispatcher and Orca started on the desktop; what Orca began to say, in order."""

    def __init__(self, desktop):
        adapted = ForReport(desktop)
        self.speech = Speech(adapted, RUNNING, voice_seconds=VOICE_SECONDS)
        start_orca(adapted, self.speech)

    def said(self, start: int = 0) -> list[str]:
        return [line[len("begin "):] for line in self.speech.spoken()[start:] if line.startswith("begin ")]

    def mark(self) -> int:
        return len(self.speech.spoken())

    def wait_said(self, start: int, words: str, what: str) -> list[str]:
        def found():
            said = self.said(start)
            return said if any(words in line for line in said) else None
        return wait_until(found, SPOKEN_TIMEOUT, what, explain=lambda: f"said since: {self.said(start)}")
