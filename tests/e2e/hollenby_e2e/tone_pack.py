"""The tone cue pack: every cue a pure tone of its own frequency and length, so that a recording
can be decoded back into which cue sounded, when, and whether it was cut off."""

import math
import struct
import wave
from dataclasses import dataclass
from pathlib import Path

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


# (cue name, tone length in ms). Cues the tests press keys during are long enough for a key sent
# after the cue is heard to land inside it, even on a loaded machine; every length differs.
_LENGTHS = (
    ("welcome.wav", 1200), ("selected.wav", 700),
    ("1.wav", 300), ("2.wav", 320), ("3.wav", 340), ("4.wav", 360), ("5.wav", 380),
    ("6.wav", 400), ("7.wav", 420), ("8.wav", 440), ("9.wav", 460), ("10.wav", 480),
    ("correct.wav", 500),
    ("win1.wav", 520), ("win2.wav", 540), ("win3.wav", 560), ("win4.wav", 580),
    ("win5.wav", 600), ("win6.wav", 620),
    ("playagain.wav", 640), ("yes.wav", 660), ("no.wav", 680), ("sorry.wav", 720),
    ("high.wav", 740), ("low.wav", 760), ("GameOver.wav", 780), ("thanks.wav", 800),
)

TONES = tuple(Tone(name, FIRST_HZ + STEP_HZ * i, float(ms)) for i, (name, ms) in enumerate(_LENGTHS))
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
    folder.mkdir(parents=True, exist_ok=True)
    for tone in TONES:
        if tone.name in leave_out:
            continue
        samples = samples_of(tone)
        with wave.open(str(folder / tone.name), "wb") as wav:
            wav.setnchannels(1)
            wav.setsampwidth(2)
            wav.setframerate(RATE)
            wav.writeframes(struct.pack(f"<{len(samples)}h", *samples))
    return folder
