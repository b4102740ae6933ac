#!/usr/bin/env python3
"""How soon the welcome sounds, and how soon Escape ends the game, with the game's window on
the accessibility bus and without: from the start of the process to the first loud sample of
the welcome at the sound server (a PulseAudio null sink, recorded), and from Escape to the end
of the process. Each condition on a private desktop of its own (Xvfb, openbox, D-Bus as the
condition has it), the game in its built English pack.

usage: screen_reader_startup.py BUILD_DIR [RUNS]     prints a Markdown table
"""

import statistics
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
from e2e.hollenby_e2e.recorder import ParecRecorder  # noqa: E402
from report import screen_reader  # noqa: E402
from report.desktop import Desktop, wait_until  # noqa: E402
from report.game import TITLE, Game  # noqa: E402
from report.report_check import start_orca  # noqa: E402
from report.speech import Speech  # noqa: E402

LOUD = 1000  # the welcome's speech; silence is 0


def no_session_bus(d: Desktop) -> dict:
    (d.dir / "no-bus-here").mkdir(mode=0o700, exist_ok=True)
    return {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": str(d.dir / "no-bus-here")}


def with_orca(d: Desktop) -> dict:
    start_orca(d, Speech(d, "running", voice_seconds=0.2))
    return {}


# name: (accessibility bus on the desktop, what is done before the game starts)
CONDITIONS = {
    "no session bus": (True, no_session_bus),
    "session bus, no accessibility bus": (False, lambda d: {}),
    "accessibility bus, NO_AT_BRIDGE=1": (True, lambda d: {"NO_AT_BRIDGE": "1"}),
    "accessibility bus": (True, lambda d: {}),
    "accessibility bus and Orca": (True, with_orca),
}


def one_run(exe: str, accessibility_bus: bool, prepare) -> tuple[float, float]:
    d = Desktop("startup", "openbox", sound_server=True, accessibility_bus=accessibility_bus)
    try:
        env = {"SDL_AUDIODRIVER": "pulseaudio", **prepare(d)}
        recorder = ParecRecorder(22050, d.env)
        try:
            wait_until(recorder.calibrated, 20, "the recording's clock")
            game = Game(d, exe, Path(exe).parent / "cues", env, zenity=False)
            started = game.started_at

            def onset():
                samples = recorder.samples()
                begin = recorder.index_at(started)
                loud = np.flatnonzero(np.abs(samples[begin:].astype(np.int32)) > LOUD)
                return recorder.time_of(begin + loud[0]) if loud.size else None

            heard = wait_until(onset, 30, "the welcome", poll=0.02)
        finally:
            recorder.stop()
        screen_reader.wait_focused(d, TITLE, game)
        pressed = time.monotonic()
        d.key("Escape")
        game.wait_exit(10)
        return heard - started, game.ended_at - pressed
    finally:
        d.close()


def main() -> int:
    build = Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("| Condition | welcome onset, median (min-max) ms | Escape to exit, median (max) ms |")
    print("|---|---|---|")
    for name, (bus, prepare) in CONDITIONS.items():
        onsets, ends = zip(*(one_run(str(build / "hollenby"), bus, prepare) for _ in range(runs)))
        ms = [1000 * x for x in onsets]
        print(f"| {name} | {statistics.median(ms):.0f} ({min(ms):.0f}-{max(ms):.0f}) | "
              f"{1000 * statistics.median(ends):.0f} ({1000 * max(ends):.0f}) |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
