"""The game started as a player starts it, on a check's desktop: a PATH of the check's own (with
or without zenity), its standard error read line by line as it comes, and its end."""

import subprocess
import threading
import time
from pathlib import Path

from .desktop import Desktop, descendants, need, wait_until

TITLE = "Hollenby"


class Game:
    def __init__(self, desktop: Desktop, exe: str, folder: Path, env: dict[str, str | None], zenity: bool,
                 argv: list[str] | None = None):
        bin_dir = desktop.dir / ("bin-with-zenity" if zenity else "bin-without-zenity")
        if not bin_dir.exists():
            bin_dir.mkdir()
            if zenity:
                (bin_dir / "zenity").symlink_to(need("zenity"))
        full_env = dict(desktop.env)
        full_env.update(env)
        for key in [key for key, value in env.items() if value is None]:
            del full_env[key]  # None: not set at all
        full_env["PATH"] = str(bin_dir)  # the game's own commands only, whatever this machine has
        self.lines: list[tuple[float, str]] = []  # (when seen, line) of standard error
        self._lock = threading.Lock()
        self.process = desktop.start("game", [exe, *(argv or [])], env=full_env, cwd=folder,
                                     stderr=subprocess.PIPE, text=True)
        self.started_at = time.monotonic()
        self.ended_at: float | None = None
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._wait, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            with self._lock:
                self.lines.append((time.monotonic(), line.rstrip("\n")))

    def _wait(self):
        self.process.wait()
        self.ended_at = time.monotonic()

    @property
    def pid(self) -> int:
        return self.process.pid

    def stderr(self) -> list[str]:
        with self._lock:
            return [line for _, line in self.lines]

    def running(self) -> bool:
        return self.ended_at is None

    def line_now(self, starts: str) -> tuple[float, str] | None:
        """The first line of standard error so far that starts so, and when it came."""
        with self._lock:
            return next(((at, line) for at, line in self.lines if line.startswith(starts)), None)

    def wait_line(self, starts: str, timeout: float) -> tuple[float, str]:
        return wait_until(lambda: self.line_now(starts), timeout, f"a line {starts!r} on standard error",
                          explain=lambda: f"standard error: {self.stderr()}, running: {self.running()}")

    def wait_exit(self, timeout: float) -> int:
        wait_until(lambda: not self.running(), timeout, "the game to end",
                   explain=lambda: f"standard error: {self.stderr()}")
        return self.process.returncode

    def box_processes(self) -> set[int]:
        return descendants(self.pid)
