#!/usr/bin/env python3
"""Under Wine, the start-up of a pack of short cues is heard whole: welcome, "selected" and "1",
each a 60 ms tone at 22,050 Hz mono, through the Windows sound driver given, in each of a few
runs on one sound server. Wine drops what a
fresh stream is handed before PulseAudio starts to play it, and three such cues fit inside that:
a game that starts its welcome as the device opens is silent, and a player cannot tell why.

    startup_heard_test.py --exe hollenby.exe --driver directsound [--runs 3]

Needs DISPLAY and Wine's prefix (scripts/wine-session.sh); starts a PulseAudio of its own.
"""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from hollenby_e2e import packs  # noqa: E402
from hollenby_e2e.processes import ProcessSet  # noqa: E402
from hollenby_e2e.recorder import ParecRecorder  # noqa: E402
from hollenby_e2e.sound_server import SERVERS  # noqa: E402
from hollenby_e2e.waiting import Failure, wait_until  # noqa: E402

RATE = 22050
CUE_MS = 60
STARTUP = 3  # welcome, "selected", "1"
LOUD = 2000  # the tone peaks at 16,000, silence is 0
QUIET_MS = 10  # a quieter stretch this long parts two cues
# The game starts each cue as the one before hands over its last sample, so the three run into
# one stretch; heard whole, it is at least as long as they are, less a margin for their edges.
WHOLE_MS = STARTUP * CUE_MS - QUIET_MS
TONE = (16000 * np.cos(2 * np.pi * 1000 * np.arange(CUE_MS * RATE // 1000) / RATE)).astype("<i2")


def tones_heard(x: np.ndarray) -> list[float]:
    """Each stretch of tone in the recording: from its first to its last loud sample, in ms."""
    loud = np.flatnonzero(np.abs(x.astype(np.int32)) >= LOUD)
    if loud.size == 0:
        return []
    breaks = np.flatnonzero(np.diff(loud) > QUIET_MS * RATE // 1000)
    starts = np.concatenate(([loud[0]], loud[breaks + 1]))
    ends = np.concatenate((loud[breaks], [loud[-1]]))
    return [(e - s + 1) * 1000 / RATE for s, e in zip(starts, ends)]


def run_once(processes: ProcessSet, env: dict, exe: Path, pack: Path, timeout: float) -> list[float]:
    recorder = ParecRecorder(RATE, env)
    game = None
    try:
        wait_until(recorder.calibrated, 10, "the recording to start", give_up=recorder.ended)
        game = processes.start("game", ["wine", str(exe)], cwd=pack, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # The start-up is over once what was heard of it has been followed by half a second of quiet.
        def over():
            x = recorder.samples()
            loud = np.flatnonzero(np.abs(x.astype(np.int32)) >= LOUD)
            return loud.size > 0 and x.size - loud[-1] > RATE // 2

        try:
            wait_until(over, timeout, "the start-up cues", give_up=lambda: not game.running())
        except Failure:
            pass  # what was heard says what went wrong
        return tones_heard(recorder.samples())
    finally:
        recorder.stop()
        if game is not None:
            game.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--driver", required=True, choices=["wasapi", "directsound"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=15.0)
    args = parser.parse_args()
    exe = Path(args.exe).resolve()
    failed = 0
    processes = ProcessSet()
    # One server for every run, as a desktop's outlives the games started on it: a fresh server
    # takes a new stream at once, and the loss never shows.
    with tempfile.TemporaryDirectory(prefix="hollenby-startup-") as work:
        try:
            sound = SERVERS["pulseaudio"](processes, Path(work), Path(work), 1.0)
            env = sound.client_env()
            env["SDL_AUDIODRIVER"] = args.driver
            pack = packs.write_pack(Path(work) / "pack", lambda _name: TONE, RATE)
            for run in range(1, args.runs + 1):
                heard = run_once(processes, env, exe, pack, args.timeout)
                whole = len(heard) == 1 and heard[0] >= WHOLE_MS
                failed += not whole
                shown = ", ".join(f"{ms:.0f} ms" for ms in heard) or "nothing"
                print(f"{'ok' if whole else 'FAILED'}: run {run}, {args.driver}: heard {shown}; "
                      f"expected one stretch of {WHOLE_MS} ms or more", flush=True)
        finally:
            processes.stop_all()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
