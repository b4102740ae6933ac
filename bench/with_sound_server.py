#!/usr/bin/env python3
"""Runs a command against a sound server of its own, started as the end-to-end tests start theirs
(tests/e2e/hollenby_e2e/sound_server.py): a private runtime folder and a 48 kHz null sink "cap",
with SDL_AUDIODRIVER set for the way given. The server ends with the command.

usage: with_sound_server.py pulseaudio|pipewire|pipewire-pulse -- COMMAND [ARGS...]
  pipewire: SDL's pipewire driver; pipewire-pulse: SDL's pulseaudio driver through PipeWire
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from hollenby_e2e.processes import ProcessSet  # noqa: E402
from hollenby_e2e.sound_server import PATHS, SERVERS  # noqa: E402


def main() -> int:
    if len(sys.argv) < 4 or sys.argv[1] not in PATHS or sys.argv[2] != "--":
        sys.exit(__doc__)
    server, _, driver = PATHS[sys.argv[1]]  # one named driver for every program measured
    processes = ProcessSet()
    with tempfile.TemporaryDirectory(prefix="hollenby-bench-sound-") as work:
        try:
            sound = SERVERS[server](processes, Path(work), Path(work), 1.0)
            env = sound.client_env()
            env["SDL_AUDIODRIVER"] = driver
            return subprocess.run(sys.argv[3:], env=env).returncode
        finally:
            processes.stop_all()


if __name__ == "__main__":
    sys.exit(main())
