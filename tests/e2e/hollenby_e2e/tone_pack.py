"""The tone cue pack: every cue a pure tone of its own frequency and length, so that a recording
that went through a mixer which changes samples can still be decoded back into which cue
sounded, when, and whether it was cut off (decoder.py)."""

import math
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from . import packs
from .cue_names import cue_names

RATE = 22050  # the pack's format: 22,050 Hz, 16-bit, mono, as the game's own cues
AMPLITUDE = 0.35  # of full scale: leaves headroom for the sound server's resampling
LEAD_IN_MS = 10.0  # silence at the start of every cue, so that a restarted cue is seen restarting
RAMP_MS = 5.0  # raised-cosine fade at both ends of the tone: a fresh start is told by its slow rise
FIRST_HZ = 400.0
STEP_HZ = 250.0  # far apart for a 20 ms analysis window, and all well below 11,025 Hz


@dataclass(frozen=True)
class Tone:
    name: str
    hz: float
    tone_ms: float  # length of the tone itself, after the lead-in

    @property
    def length_ms(self) -> float:
        return LEAD_IN_MS + self.tone_ms


TONES = tuple(Tone(name, FIRST_HZ + STEP_HZ * i, packs.sounding_ms(name))
              for i, name in enumerate(cue_names()))
BY_NAME = {tone.name: tone for tone in TONES}


def samples_of(tone: Tone) -> list[int]:
    """The cue's 16-bit samples: lead-in silence, then the tone with its fades."""
    lead = round(LEAD_IN_MS * RATE / 1000)
    count = round(tone.tone_ms * RATE / 1000)
    ramp = round(RAMP_MS * RATE / 1000)
    peak = AMPLITUDE * 32767
    out = [0] * lead
    for n in range(count):
        edge = min(n, count - 1 - n)
        gain = 0.5 - 0.5 * math.cos(math.pi * edge / ramp) if edge < ramp else 1.0
        out.append(round(peak * gain * math.sin(2 * math.pi * tone.hz * n / RATE)))
    return out


def write_pack(folder: Path, leave_out: tuple[str, ...] = ()) -> Path:
    """Writes every cue but those left out into folder as WAV files; returns the folder."""
    return packs.write_pack(folder, lambda name: np.array(samples_of(BY_NAME[name])), RATE, leave_out)
