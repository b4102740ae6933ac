#!/usr/bin/env python3
"""Gaps heard in long cues: records the null sink's monitor while a command plays them (the
benchmark's CPU section plays three waited 10 s tones), passes the command's output through, and
prints a table row with the silences found inside each tone as the sink played it. Only what
sounded after the command printed TONES_FOLLOW is read: the game's start-up speech before it,
quiet between its words, is no tone.

usage: gaps.py [--record-only] COMMAND [ARGS...]   (needs the sound server of scripts/bench.sh)
  --record-only   no tones, no row: the command runs as the CPU section does, with the sink
                  recorded (which on PipeWire changes what a stream costs), so that a figure
                  set against that section's is taken as it was
"""
import subprocess
import sys
from pathlib import Path

import numpy as np

from onset import RATE

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'e2e'))
from hollenby_e2e.recorder import ParecRecorder  # noqa: E402

LOUD = 2000            # the benchmark's tone is a 1 kHz cosine at 16,000
GAP = int(0.002 * RATE)  # quieter than that for 2 ms inside a tone: the stream ran dry
CUE = 10.0             # seconds of tone in each cue
ALMOST = 0.1           # a cue may lose this much and still be told from the next
TONES_FOLLOW = "# the 10 s tones follow"  # bench/sections.h, kTonesFollow


def cues(x):
    """The gaps inside each 10 s cue. The cues follow each other with only a short silence, as
    short as a gap; a silence counts as the end of a cue once nearly its whole length has sounded
    since the last end (a sink fills a gap with silence and plays what came late after it)."""
    loud = np.flatnonzero(np.abs(x.astype(np.int32)) > LOUD)
    if loud.size == 0:
        return []
    silences = np.flatnonzero(np.diff(loud) > GAP)
    starts = np.concatenate(([loud[0]], loud[silences + 1]))
    ends = np.concatenate((loud[silences], [loud[-1]]))
    found, sounded, gaps = [], 0.0, 0
    for start, end in zip(starts, ends):
        sounded += (end - start + 1) / RATE
        if sounded >= CUE - ALMOST:
            found.append(gaps)
            sounded, gaps = 0.0, 0
        else:
            gaps += 1
    return found  # a cut-short last stretch is no cue


def main():
    only_record = sys.argv[1:2] == ["--record-only"]
    argv = sys.argv[2:] if only_record else sys.argv[1:]
    recorder = ParecRecorder(RATE)
    start = None
    try:
        with subprocess.Popen(argv, stdout=subprocess.PIPE, text=True) as command:
            for line in command.stdout:
                if line.rstrip("\n") == TONES_FOLLOW:
                    start = recorder.samples().size
                else:
                    print(line, end="", flush=True)
    finally:
        recorder.stop()
    if only_record:
        return command.returncode
    if start is None:
        sys.exit(f"gaps.py: {argv[0]} never said its tones follow")
    gaps = cues(recorder.samples()[start:])
    each = ", ".join(str(g) for g in gaps)
    met = len(gaps) > 0 and sum(gaps) == 0
    print(f"| Gaps heard inside the 10 s cues at the sink (2 ms or more) | {len(gaps)} cues | {sum(gaps)} "
          f"({each}) | | | | 0 in a 10 s cue on an idle machine | {'met' if met else '**missed**'} |")
    return command.returncode


if __name__ == "__main__":
    sys.exit(main())
