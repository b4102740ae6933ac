"""Cue packs made up for tests and benchmarks: every name of the game's catalogue written as a
16-bit mono WAV file, each with samples of the caller's making."""

import wave
from pathlib import Path
from typing import Callable

import numpy as np

from .cue_names import cue_names


def write_wav(path: Path, samples: np.ndarray, rate: int):
    """A 16-bit mono WAV file holding samples."""
    with wave.open(str(path), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(rate)
        wav.writeframes(np.asarray(samples, dtype="<i2").tobytes())


def write_pack(folder: Path, samples_of: Callable[[str], np.ndarray], rate: int,
               leave_out: tuple[str, ...] = ()) -> Path:
    """Writes every cue of the catalogue but those left out into folder, each holding
    samples_of(its name); returns the folder."""
    unknown = set(leave_out) - set(cue_names())
    if unknown:
        raise ValueError(f"not cues of the game: {sorted(unknown)}")
    folder.mkdir(parents=True, exist_ok=True)
    for name in cue_names():
        if name not in leave_out:
            write_wav(folder / name, samples_of(name), rate)
    return folder


def sounding_ms(name: str) -> float:
    """How long a test pack's cue sounds. The cues the tests press keys during are long enough for
    a key sent after the cue is heard to land inside it, even on a loaded machine: the welcome
    longest, then "selected.wav", then every other cue 300 ms and 20 ms more for each place down
    the catalogue (passing over the 700 ms of "selected.wav"), so that no two are alike."""
    index = cue_names().index(name)
    if index == 0:
        return 1200.0
    if index == 1:
        return 700.0
    ms = 300.0 + 20.0 * (index - 2)
    return ms if ms < 700.0 else ms + 20.0
