"""A live recording of the null sink's monitor through parec, with the harness's clock time of
every sample, so that a key press and the cue it started can be set against each other."""

import os
import threading
import time

import numpy as np

from .tone_pack import RATE


CALIBRATION_SAMPLES = RATE  # the recording's first second sets its clock
CALIBRATION_CHUNKS = 50  # and at least this many arrivals
# A capture that lost data shows as arrivals that stay late: every one for this long and at
# least this many of them, each later than the clock says by more than LOSS_MIN. A reader held
# up for a moment is late once and then catches up (its next read ends with fresh data).
LOSS_PERSISTS = 0.3
LOSS_ARRIVALS = 10
LOSS_MIN = 0.003  # under PipeWire's 5.3 ms quantum, above the clock's jitter (about 1 ms)


class Recorder:
    """Reads parec's raw output as it arrives. Sample i sounded at offset + i / RATE on the
    harness's monotonic clock, offset being the earliest arrival less the samples before it:
    data is never early, so the least delayed chunk tells best when the sink played it. The
    offset is taken from the first second only and then kept, so that a time read off the
    recording while it runs stays the same when the whole recording is decoded at the end.

    A capture may lose data (PipeWire's graph skips a busy client's cycle, and what the sink
    played then never reaches parec): every later sample would then seem that much earlier than
    it sounded, and a cue that followed a key seem to come before it. Once arrivals stay late
    (see LOSS_PERSISTS), the recorder puts as much silence as the least late of them shows
    where they began, so that the clock holds again; the revision counts such repairs, since
    the samples after that place move."""

    def __init__(self, process):
        self.process = process
        self._lock = threading.Lock()
        self._data = np.zeros(RATE * 30, dtype=np.int16)
        self._count = 0
        self._offset = float("inf")
        self._chunks = 0
        self._late_since = None  # (arrival time, first sample) of the arrivals late so far
        self._late_count = 0
        self._late_least = float("inf")
        self.revision = 0
        self.lost = []  # (sample index, samples of silence put there)
        if process is not None:
            self._reader = threading.Thread(target=self._read, args=(process.popen.stdout,), daemon=True)
            self._reader.start()

    def _read(self, pipe):
        spare = b""
        fd = pipe.fileno()
        while True:
            chunk = os.read(fd, 65536)
            arrived = time.monotonic()
            if not chunk:
                return
            chunk = spare + chunk
            whole = len(chunk) & ~1
            spare = chunk[whole:]
            self.take(np.frombuffer(chunk[:whole], dtype="<i2"), arrived)

    def take(self, samples: np.ndarray, arrived: float):
        """Adds samples that arrived at the given harness time."""
        with self._lock:
            begin = self._count
            self._append(samples)
            if not self._calibrated():
                self._chunks += 1
                self._offset = min(self._offset, arrived - self._count / RATE)
            else:
                self._watch_loss(begin, arrived)

    def _append(self, samples: np.ndarray):
        end = self._count + samples.size
        if end > self._data.size:
            grown = np.zeros(max(end, 2 * self._data.size), dtype=np.int16)
            grown[: self._count] = self._data[: self._count]
            self._data = grown
        self._data[self._count:end] = samples
        self._count = end

    def _watch_loss(self, begin: int, arrived: float):
        late = arrived - self.time_of(self._count)
        if late <= LOSS_MIN:
            self._late_since = None
            return
        if self._late_since is None:
            self._late_since, self._late_count, self._late_least = (arrived, begin), 0, late
        self._late_count += 1
        self._late_least = min(self._late_least, late)
        since, where = self._late_since
        if self._late_count >= LOSS_ARRIVALS and arrived - since >= LOSS_PERSISTS:
            gap = round(self._late_least * RATE)
            moved = self._data[where:self._count].copy()
            self._count = where
            self._append(np.zeros(gap, dtype=np.int16))
            self._append(moved)
            self.lost.append((where, gap))
            self.revision += 1
            self._late_since = None

    def samples(self) -> np.ndarray:
        """Everything recorded so far; earlier samples change only with the revision."""
        with self._lock:
            return self._data[: self._count]

    def snapshot(self) -> tuple[int, np.ndarray, tuple]:
        """The revision, everything recorded so far and where silence stands in for lost data."""
        with self._lock:
            return self.revision, self._data[: self._count], tuple(self.lost)

    def calibrated(self) -> bool:
        with self._lock:
            return self._calibrated()

    def _calibrated(self) -> bool:
        return self._count >= CALIBRATION_SAMPLES and self._chunks >= CALIBRATION_CHUNKS

    def time_of(self, index: float) -> float:
        return self._offset + index / RATE

    def recorded_until(self) -> float:
        """The harness time up to which the recording is complete."""
        with self._lock:
            return self._offset + self._count / RATE if self._count else float("-inf")

    def lost_ms(self) -> float:
        with self._lock:
            return sum(gap for _, gap in self.lost) * 1000 / RATE

    def ended(self) -> bool:
        return not self._reader.is_alive()

    def save(self, path):
        self.samples().tofile(path)
