#!/usr/bin/env python3
"""What a way to the sound server did to the coded pack's samples, from a scenario's recording
(recording.s16: 16-bit stereo at the sink's rate, as the exact reading records it): whether the
two channels are alike, and, for each cue of the pack found in the recording, how much of it
came back unchanged, the gain and offset that fit the rest, and what is left after them. A cue
is found by correlating the recording with its file, so it is found also where the samples were
changed; a resampled cue no longer correlates sample by sample, and shows as a low peak. And
how many of the sounding frames are frames of the pack's files at all.

    sample_changes.py RECORDING.s16 [--cues welcome.wav selected.wav ...]
"""

import argparse
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e import coded_pack  # noqa: E402
from hollenby_e2e.cue_names import cue_names  # noqa: E402

CHANNELS = 2
# A cue's correlation peak, as a share of its own energy, above which it was found: another
# cue's file, or the cue at another lag, peaks well below it.
FOUND = 0.5


def correlate(signal: np.ndarray, kernel: np.ndarray) -> np.ndarray:
    """The cross-correlation of signal with kernel at every lag at which kernel starts inside signal."""
    size = 1 << int(np.ceil(np.log2(signal.size + kernel.size)))
    spectrum = np.fft.rfft(signal, size) * np.conj(np.fft.rfft(kernel, size))
    return np.fft.irfft(spectrum, size)[: signal.size]


def compare(recorded: np.ndarray, played: np.ndarray) -> dict:
    """Recorded against played over the frames where the recording sounds (a dropout's silence
    and a cut-off end are left out: they say nothing of what was done to a sample)."""
    sounding = recorded != 0
    r = recorded[sounding].astype(np.float64)
    x = played[sounding].astype(np.float64)
    if r.size == 0:
        return {"frames": 0}
    design = np.column_stack([x, np.ones_like(x)])
    (gain, offset), *_ = np.linalg.lstsq(design, r, rcond=None)
    left = r - (gain * x + offset)
    difference = r - x
    return {
        "frames": int(r.size),
        "unchanged": float(np.mean(difference == 0)),
        "max_change": int(np.max(np.abs(difference))),
        "gain": float(gain),
        "offset": float(offset),
        "left_rms": float(np.sqrt(np.mean(left ** 2))),
        "left_max": float(np.max(np.abs(left))),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("recording", type=Path)
    parser.add_argument("--cues", nargs="*", default=None, help="the cues to look for (default: all)")
    args = parser.parse_args()

    frames = np.fromfile(args.recording, dtype="<i2")
    frames = frames[: frames.size // CHANNELS * CHANNELS].reshape(-1, CHANNELS)
    left, right = frames[:, 0], frames[:, 1]
    both = (left != 0) & (right != 0)
    print(f"{args.recording}: {frames.shape[0]} frames at {coded_pack.RATE} Hz, "
          f"{int(np.count_nonzero(left | right))} sounding; channels alike in "
          f"{np.mean(left[both] == right[both]) if both.any() else float('nan'):.6f} of the "
          f"{int(np.count_nonzero(both))} frames where both sound")

    # Every sounding frame that follows on from its neighbour, or that its neighbour follows on
    # from, in some file of the pack is a sample the way left as it was.
    cue, _ = coded_pack.decode_pairs(left[:-1], left[1:])
    in_pack = np.r_[cue >= 0, False] | np.r_[False, cue >= 0]
    sounding = left != 0
    print(f"left channel: {int(np.count_nonzero(sounding & in_pack))} of the {int(np.count_nonzero(sounding))} "
          f"sounding frames are frames of the pack's files, {int(np.count_nonzero(sounding & ~in_pack))} are not")

    signal = left.astype(np.float64)
    best = (0.0, "")
    for name in args.cues or cue_names():
        played = coded_pack.samples_of(name)
        kernel = played.astype(np.float64)
        scores = correlate(signal, kernel)
        lag = int(np.argmax(scores))
        # The peak as a share of the cue's own energy: 1 for the cue sounded whole and unchanged.
        peak = scores[lag] / float(np.dot(kernel, kernel))
        best = max(best, (peak, name))
        if peak < FOUND:
            continue
        span = min(played.size, frames.shape[0] - lag)
        for channel, recorded in (("left", left), ("right", right)):
            print(f"{name} at frame {lag} (peak {peak:.4f}), {channel}: "
                  + ", ".join(f"{key} {value:.6g}" for key, value in
                              compare(recorded[lag: lag + span], played[:span]).items()))
    if best[0] < FOUND:
        print(f"no cue found; the highest peak is {best[0]:.4f} ({best[1]})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
