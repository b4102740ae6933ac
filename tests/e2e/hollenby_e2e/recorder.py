"""A live recording of the null sink's monitor through parec, with the harness's clock time of
every sample, so that a key press and the cue it started can be set against each other."""

import os
import threading
import time

import numpy as np

from .tone_pack import RATE


CALIBRATION_SAMPLES = RATE  # the recording's first second sets its clock
CALIBRATION_CHUNKS = 50  # and at least this many arrivals


class Recorder:
    """Reads parec's raw output as it arrives. Sample i sounded at offset + i / RATE on the
    harness's monotonic clock, offset being the earliest arrival less the samples before it:
    data is never early, so the least delayed chunk tells best when the sink played it. The
    offset is taken from the first second only and then kept, so that a time read off the
    recording while it runs stays the same when the whole recording is decoded at the end."""

    def __init__(self, process):
        self.process = process
        self._lock = threading.Lock()
        self._data = np.zeros(RATE * 30, dtype=np.int16)
        self._count = 0
        self._offset = float("inf")
        self._chunks = 0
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
            samples = np.frombuffer(chunk[:whole], dtype="<i2")
            with self._lock:
                end = self._count + samples.size
                if end > self._data.size:
                    grown = np.zeros(max(end, 2 * self._data.size), dtype=np.int16)
                    grown[: self._count] = self._data[: self._count]
                    self._data = grown
                self._data[self._count:end] = samples
                self._count = end
                if not self._calibrated():
                    self._chunks += 1
                    self._offset = min(self._offset, arrived - end / RATE)

    def samples(self) -> np.ndarray:
        """Everything recorded so far; earlier samples never change."""
        with self._lock:
            return self._data[: self._count]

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

    def ended(self) -> bool:
        return not self._reader.is_alive()

    def save(self, path):
        self.samples().tofile(path)
