"""Decodes a recording of the tone pack into the cues heard: which, when, for how long, and
whether each sounded whole or was cut off. This is the tone reading, for a way to the server
whose mixer changes the samples (reading.py); where they pass unchanged, exact.py reads them.

Every tone cue starts with a silent lead-in, so a silence of a few milliseconds separates any
two cues, even one that cuts off the one before, or a cue restarting itself. The recording is
split at such silences into parts, and each part is named by the tone frequency it carries. A
part that starts without the tone's slow rise (at full level, or flat at part of it) is not a
cue starting but the same cue resuming after a dropout (the player's stream ran dry for a
moment, and the sink played silence in its place), and is joined to it. Since a dropout looks
like an end until the cue resumes, a cue counts as ended only once something else follows it or
a longer silence has passed."""

from dataclasses import dataclass, field
from functools import lru_cache

import numpy as np

from .tone_pack import AMPLITUDE, LEAD_IN_MS, RATE, TONES

PEAK = AMPLITUDE * 32767
THRESHOLD = 0.1 * PEAK  # a sample at least this loud is sound
MIN_GAP = round(0.004 * RATE)  # this many quiet samples in a row part two sounds
RISE_SAMPLES = round(0.0015 * RATE)  # a fresh start stays below FRESH_LEVEL for this long
FRESH_LEVEL = 0.75 * PEAK
STEADY_SAMPLES = round(0.004 * RATE)  # past the rise, and more than a period of the lowest tone
ONSET_LAG_MS = 1.0  # the fade-in reaches THRESHOLD about this late
WHOLE_TOLERANCE_MS = 10.0
SETTLE_MS = 250.0  # a silence this long after a cue ends it: no underrun lasts that long
SHORTEST_PART_MS = 8.0  # a shorter part is a start the stream broke into, or a cue cut at once
CLEAR_SLIVER = 4.0  # a part that short is named reliably once its tone is this clear (from 4.5 ms)
CLASSIFY_SAMPLES = 512  # 23 ms: tones 250 Hz apart are told apart with room to spare
MIN_CLASSIFY = 200

_HZ = np.array([tone.hz for tone in TONES])


@lru_cache(maxsize=8)
def _probes(size: int) -> np.ndarray:
    """A Hann-windowed complex probe of every tone's frequency, one column each."""
    n = np.arange(size)
    return np.hanning(size)[:, None] * np.exp(-2j * np.pi * np.outer(n, _HZ) / RATE)


def _name_of(window: np.ndarray) -> tuple[str, float]:
    """The tone that carries most of window's energy, and how clearly (best over second best)."""
    power = np.abs(window @ _probes(window.size)) ** 2
    order = np.argsort(power)
    return TONES[order[-1]].name, float(power[order[-1]] / max(power[order[-2]], 1e-9))


def _rises(level: np.ndarray) -> bool:
    """Whether a part's sound starts with a cue's slow rise: quiet for its first samples, and
    quieter than it soon gets. (A stream resuming after a dropout may come back at part of its
    level for a moment, quiet but flat.)"""
    first = np.max(level[:RISE_SAMPLES])
    if first >= FRESH_LEVEL:
        return False
    return bool(level.size < STEADY_SAMPLES or first < 0.75 * np.max(level[:STEADY_SAMPLES]))


@dataclass
class Part:
    begin: int  # first loud sample
    end: int  # one past the last loud sample
    name: str
    clarity: float
    fresh: bool
    closed: bool
    faded: bool  # its last samples are a fade-out, not an abrupt stop
    falling: bool  # louder at its start than at its end: the tail of a fade-out


@dataclass
class Heard:
    """One cue as heard. Times are sample indices into the recording."""
    name: str
    start: float  # where the cue file began (its lead-in included)
    end: int  # one past its last loud sample
    played_ms: float  # how long its tone sounded, gaps left out
    whole: bool | None  # None while it still sounds
    parts: list = field(default_factory=list)
    longer_ms: float = 0.0  # how much longer than its file it sounded: a piece of it played twice
    faults: tuple = ()  # the tone cannot tell more than longer_ms

    @property
    def sounding(self) -> bool:
        return self.whole is None

    @property
    def dropouts(self) -> int:
        return len(self.parts) - 1


class Decoder:
    """Decodes a recording that grows: update() with everything recorded so far, as often as
    wanted; only what is new since the last call is looked at again."""

    def __init__(self, startup_dropout_ms: float = 0.0):
        self.startup_dropout_ms = startup_dropout_ms
        self._parts: list[Part] = []  # closed parts
        self._open: Part | None = None
        self._scan_from = 0
        self._size = 0
        self._lost: tuple = ()

    def update(self, x: np.ndarray, lost: tuple = ()):
        """lost: (index, samples) of the silence that stands in for what the capture lost."""
        self._size = x.size
        self._lost = tuple(lost)
        loud = np.flatnonzero(np.abs(x[self._scan_from:].astype(np.int32)) >= THRESHOLD)
        self._open = None
        if loud.size == 0:
            self._scan_from = x.size
            return
        loud += self._scan_from
        breaks = np.flatnonzero(np.diff(loud) > MIN_GAP)
        begins = np.r_[loud[0], loud[breaks + 1]]
        ends = np.r_[loud[breaks], loud[-1]] + 1
        for begin, end in zip(begins, ends):
            closed = x.size - end >= MIN_GAP
            part = self._part(x, int(begin), int(end), closed)
            if closed:
                self._parts.append(part)
            else:
                self._open = part
        self._scan_from = self._open.begin if self._open else x.size

    @staticmethod
    def _part(x, begin, end, closed) -> Part:
        # Skip the first millisecond or two, where the cut-off of the cue before may still ring;
        # and stop at the part's end, or a short part takes the name of the cue after it.
        first = x[begin + RISE_SAMPLES: min(end, begin + RISE_SAMPLES + CLASSIFY_SAMPLES)].astype(float)
        if first.size < MIN_CLASSIFY:
            first = x[begin:end].astype(float)
        name, clarity = _name_of(first) if first.size >= 16 else ("?", 0.0)
        if closed and end - begin >= 2 * CLASSIFY_SAMPLES:
            last_name, _ = _name_of(x[end - CLASSIFY_SAMPLES:end].astype(float))
            if last_name != name:
                name = f"{name}+{last_name}"  # two tones with no gap between: not a tone cue
        level = np.abs(x[begin:end].astype(np.int32))
        fresh = _rises(level)
        # A cue's file ends in a fade; the game cuts a cue off, and a stream runs dry, abruptly.
        faded = bool(np.max(level[-RISE_SAMPLES:]) < FRESH_LEVEL)
        half = max(level.size // 2, 1)
        falling = bool(np.max(level[:half]) > np.max(level[half:], initial=0))
        return Part(begin, end, name, clarity, fresh, closed, faded, falling)

    def heard(self, min_samples: int = MIN_CLASSIFY) -> list[Heard]:
        """The cues heard so far, the last one possibly still sounding (named once it has sounded
        for min_samples)."""
        parts = list(self._parts)
        if self._open is not None and self._open.end - self._open.begin >= min_samples:
            parts.append(self._open)
        cues: list[Heard] = []
        shortest = SHORTEST_PART_MS * RATE / 1000
        settle = SETTLE_MS * RATE / 1000
        carried: list[Part] = []  # a sliver too short to name, the start of whatever follows
        for index, part in enumerate(parts):
            following = parts[index + 1] if index + 1 < len(parts) else None
            last = cues[-1] if cues else None
            short = part.end - part.begin < shortest
            near = last is not None and not carried and part.begin - last.parts[-1].end < settle
            if near and ((not part.fresh and (part.name == last.name or short))
                         or (short and part.falling)):
                # Resumed after a dropout; or the last sliver of the cue's own fade-out, cut
                # away from it by a dropout (a cue's start rises, it does not fall).
                last.parts.append(part)
            elif short and following is not None and not self._cut_at_once(part, following):
                carried.append(part)  # a dropout broke into the start of the cue that follows
            else:
                first = (carried or [part])[0]
                start = first.begin - (LEAD_IN_MS + ONSET_LAG_MS) * RATE / 1000
                cues.append(Heard(part.name, start, part.end, 0.0, None, carried + [part]))
                carried = []
        for index, cue in enumerate(cues):
            cue.end = cue.parts[-1].end
            cue.played_ms = sum(p.end - p.begin for p in cue.parts) * 1000 / RATE
            # Over once another cue has surely begun (not a sliver that may yet turn out to be
            # this one resuming), or after a silence longer than any dropout.
            later = cues[index + 1] if index + 1 < len(cues) else None
            begun = later is not None and later.end - later.parts[0].begin >= shortest
            over = begun or self._size - cue.end >= settle
            if cue.parts[-1].closed and over:
                cue.whole = self._is_whole(cue, first=index == 0, unknown_ms=self._lost_ms(cue))
                cue.longer_ms = self._longer_ms(cue)
        return cues

    @staticmethod
    def _cut_at_once(sliver: Part, following: Part) -> bool:
        """Whether a short part is a cue of its own, cut off within a period of its start (two key
        repeats reached the game that close), not the start of the next cue broken by a dropout:
        it starts afresh and is clearly another tone than the part after it, which does too."""
        return (sliver.fresh and following.fresh and sliver.clarity >= CLEAR_SLIVER
                and sliver.name != following.name)

    @staticmethod
    def _longer_ms(cue: Heard) -> float:
        """How much more of the cue's tone sounded than its file holds, beyond what the fades and
        the resampling account for: a stretch of the stream played again. Its span cannot tell:
        after a dropout the server may play the rest late, which lengthens the span but not the
        sound (1,033 cues heard whole through PulseAudio and Wine sounded at most 3.5 ms more)."""
        tone = next((t for t in TONES if t.name == cue.name), None)
        if tone is None:
            return 0.0
        excess = cue.played_ms - tone.tone_ms
        return excess if excess > WHOLE_TOLERANCE_MS else 0.0

    def _lost_ms(self, cue: Heard) -> float:
        """How much of what the capture lost began inside the cue or right at its end: the cue
        may have sounded all through it, so it cannot make the cue seem cut."""
        begin, end = cue.parts[0].begin, cue.parts[-1].end + MIN_GAP
        return sum(at + size - max(begin, at) for at, size in self._lost
                   if at < end and at + size > begin) * 1000 / RATE

    def _is_whole(self, cue: Heard, first: bool, unknown_ms: float = 0.0) -> bool:
        tone = next((t for t in TONES if t.name == cue.name), None)
        if tone is None:
            return False
        expected = tone.tone_ms - 2 * ONSET_LAG_MS
        slack = WHOLE_TOLERANCE_MS + (self.startup_dropout_ms if first else 0.0)
        # Through a dropout the sound server may keep the stream's time, skipping what came too
        # late: a whole cue then still spans its full length, and ends in its fade. It may also
        # play the rest late, which lengthens the span of a cue cut off too: so the span counts
        # only for a cue that ended in its own fade, never for one that stopped abruptly.
        span_ms = (cue.parts[-1].end - cue.parts[0].begin) * 1000 / RATE
        if cue.parts[-1].faded:
            return max(cue.played_ms + unknown_ms, span_ms) >= expected - slack
        return cue.played_ms + unknown_ms >= expected - slack


def decode(x: np.ndarray, startup_dropout_ms: float = 0.0, lost: tuple = ()) -> list[Heard]:
    """The cues of a finished recording; a cue sounding at its very end counts as cut off."""
    decoder = Decoder(startup_dropout_ms)
    decoder.update(np.r_[x, np.zeros(round(SETTLE_MS * RATE / 1000) + MIN_GAP, dtype=x.dtype)], lost)
    return decoder.heard()
