#!/usr/bin/env python3
"""Tells whether the sound a game wrote through SDL's disk driver (22,050 Hz, S16, stereo) holds
the given cues, one after another, sample for sample, with only silence before and between them.
SDL's conversion to the device format goes through floating point, so a sample may be off by one.

    played.py OUT.raw CUE.wav... ; exit 0: all played, 1: not yet, 2: something else was played
"""
import array
import sys
import wave


def cue_samples(path):
    with wave.open(path, "rb") as cue:
        if (cue.getframerate(), cue.getsampwidth(), cue.getnchannels()) != (22050, 2, 1):
            sys.exit(f"{path}: not 22,050 Hz 16-bit mono")
        samples = array.array("h")
        samples.frombytes(cue.readframes(cue.getnframes()))
    return samples


# Cues are aligned on their first clearly audible sample, well above any rounding.
AUDIBLE = 64


def first_sound(samples, start=0):
    for i in range(start, len(samples)):
        if abs(samples[i]) >= AUDIBLE:
            return i
    return None


def same_sound(got, cue):
    return all(abs(a - b) <= 1 for a, b in zip(got, cue))


def main():
    out_path, cue_paths = sys.argv[1], sys.argv[2:]
    with open(out_path, "rb") as out:
        raw = out.read()
    stereo = array.array("h")
    stereo.frombytes(raw[: len(raw) // 4 * 4])
    left, right = stereo[0::2], stereo[1::2]
    if left != right:
        print("the two channels differ: not a centred mono cue")
        return 2

    position = 0
    for path in cue_paths:
        cue = cue_samples(path)
        lead = first_sound(cue)
        heard = first_sound(left, position)
        if heard is None:
            print(f"not yet: {path}")
            return 1
        start = heard - lead
        if start < position:
            print(f"sound at sample {heard} does not begin {path}")
            return 2
        got = left[start : start + len(cue)]
        if not same_sound(got, cue) or not same_sound(left[position:start], [0] * (start - position)):
            print(f"sound at sample {start} is not {path}")
            return 2
        if len(got) < len(cue):
            print(f"not yet: {path} is still playing")
            return 1
        position = start + len(cue)
    print(f"played: {' '.join(cue_paths)}")
    return 0


sys.exit(main())
