"""The coded cue pack: the samples of every cue say which cue and which frame of it they are, so
that a recording of what the sink played can be read back exactly (exact.py).

Frame n of cue k holds step_k * (n + 1) modulo 2^16 as a 16-bit sample, the step being an odd
number of each cue's own. Within a cue every frame's sample differs from every other's (an odd
step runs through all 65,536 values before it repeats, and no cue is that long), and none is
silence: only frame 65,535 would be. Two neighbouring samples differ by the step, which names
the cue, and the first of them then names the frame. So a cut, a skip, a piece played twice or a
stray piece of another cue is seen at the very frame where it happens. (Samples of two cues may
be alike, and two samples that do not follow each other may by chance differ by another cue's
step: so the reader takes a frame as going on from the one before it, as long as the pair says
so, before it reads the pair after it as a new start; see exact.py.)"""

from functools import lru_cache
from pathlib import Path

import numpy as np

from . import packs
from .cue_names import cue_names
from .sound_server import SINK_RATE

RATE = SINK_RATE  # played at the rate the server runs at, nothing is resampled
MODULUS = 1 << 16


def _steps() -> tuple[int, ...]:
    """An odd step per cue, spread over the whole range by the golden ratio, so that no two cues
    share one and no cue's samples climb in small steps."""
    golden = (5 ** 0.5 - 1) / 2
    return tuple(2 * int((k * golden % 1) * MODULUS / 2) + 1 for k in range(1, len(cue_names()) + 1))


STEPS = _steps()
_CUE_OF_STEP = {step: index for index, step in enumerate(STEPS)}
_INVERSE = tuple(pow(step, -1, MODULUS) for step in STEPS)


@lru_cache(maxsize=None)
def frames_of(name: str) -> int:
    return round(packs.sounding_ms(name) * RATE / 1000)


@lru_cache(maxsize=None)
def samples_of(name: str) -> np.ndarray:
    step = STEPS[cue_names().index(name)]
    count = frames_of(name)
    if count >= MODULUS - 1:
        raise ValueError(f"{name}: {count} frames, too long for a 16-bit code")
    n = np.arange(1, count + 1, dtype=np.int64)
    return (step * n % MODULUS).astype(np.uint16).view(np.int16)


_LENGTHS = np.array([frames_of(name) for name in cue_names()], dtype=np.int64)
_STEP_TABLE = np.full(MODULUS, -1, dtype=np.int64)  # cue index by the step between two samples
for _step, _index in _CUE_OF_STEP.items():
    _STEP_TABLE[_step] = _index
_INVERSES = np.array(_INVERSE, dtype=np.int64)


def cue_of_first_frame(sample: int) -> int:
    """The cue whose first frame holds this sample (its step), or -1."""
    return _CUE_OF_STEP.get(sample % MODULUS, -1)


def decode_pairs(first: np.ndarray, second: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """For each pair of neighbouring recorded samples: the index of the cue (in the catalogue)
    and the frame of the first sample, where the two follow each other in that cue's file; -1 and
    -1 where they do not."""
    a = first.view(np.uint16).astype(np.int64)
    b = second.view(np.uint16).astype(np.int64)
    cue = _STEP_TABLE[(b - a) % MODULUS]
    known = cue >= 0
    safe = np.where(known, cue, 0)
    frame = _INVERSES[safe] * a % MODULUS - 1
    ok = known & (a != 0) & (frame + 1 < _LENGTHS[safe])
    return np.where(ok, cue, -1), np.where(ok, frame, -1)


def write_pack(folder: Path, leave_out: tuple[str, ...] = ()) -> Path:
    return packs.write_pack(folder, samples_of, RATE, leave_out)
