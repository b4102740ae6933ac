"""The two ways the harness hears the game, each a cue pack, the recording it needs and its
reader. The exact reading is the rule: the coded pack, recorded at the sink's rate on both
channels, read frame by frame (exact.py). The tone reading is for a way to the server whose mixer
changes the samples, where only a tone's pitch and length survive (decoder.py): the Windows game
under Wine, whose own mixer stands between the game and the server."""

from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import numpy as np

from . import coded_pack, exact, tone_pack
from .decoder import Decoder, decode


class _FirstChannel:
    """The tone decoder reads one channel."""

    def __init__(self, startup_dropout_ms: float):
        self._decoder = Decoder(startup_dropout_ms)

    def update(self, frames: np.ndarray, lost: tuple = ()):
        self._decoder.update(frames[:, 0], lost)

    def heard(self):
        return self._decoder.heard()


@dataclass(frozen=True)
class Reading:
    name: str
    rate: int  # the recording's, and the pack's
    channels: int  # recorded
    write_pack: Callable[[Path, tuple], Path]
    reader: Callable[[float], object]  # a live reader, given the startup dropout allowed in ms
    read: Callable[..., list]  # (frames, startup_dropout_ms, lost): a finished recording's cues
    file_seconds: Callable[[str], float]  # how long a cue's file plays


READINGS = {
    "exact": Reading("exact", coded_pack.RATE, 2, coded_pack.write_pack, exact.ExactReader, exact.read,
                     lambda name: coded_pack.frames_of(name) / coded_pack.RATE),
    "tone": Reading("tone", tone_pack.RATE, 1, tone_pack.write_pack, _FirstChannel,
                    lambda frames, ms, lost: decode(frames[:, 0], ms, lost),
                    lambda name: tone_pack.BY_NAME[name].length_ms / 1000),
}
