"""A live recording of the null sink's monitor through parec, with the harness's clock time of
every frame, so that a key press and the cue it started can be set against each other."""

import os
import subprocess
import threading
import time

import numpy as np

from .processes import own_group_dying_with_harness

CALIBRATION_SECONDS = 1.0  # the recording's first second sets its clock
CALIBRATION_CHUNKS = 50  # and at least this many arrivals
# A capture that lost data shows as arrivals that stay late: every one for this long and at
# least this many of them, each later than the clock says by more than LOSS_MIN. A reader held
# up for a moment is late once and then catches up (its next read ends with fresh data).
LOSS_PERSISTS = 0.3
LOSS_ARRIVALS = 10
LOSS_MIN = 0.003  # under PipeWire's 5.3 ms quantum, above the clock's jitter (about 1 ms)


class Recorder:
    """Reads parec's raw output as it arrives: frames of 16-bit samples, channels each, at the
    given rate. Frame i sounded at offset + i / rate on the harness's monotonic clock, offset
    being the earliest arrival less the frames before it: data is never early, so the least delayed chunk tells best when the sink played it. The
    offset is taken from the first second only and then kept, so that a time read off the
    recording while it runs stays the same when the whole recording is decoded at the end.

    A capture may lose data (PipeWire's graph skips a busy client's cycle, and what the sink
    played then never reaches parec): every later sample would then seem that much earlier than
    it sounded, and a cue that followed a key seem to come before it. Once arrivals stay late
    (see LOSS_PERSISTS), the recorder puts as much silence as the least late of them shows
    where they began, so that the clock holds again; the revision counts such repairs, since
    the frames after that place move."""

    def __init__(self, pipe, rate: int, channels: int = 1, fill_losses: bool = True):
        """pipe: parec's standard output (None: samples come through take() only). Without
        fill_losses the recording holds what arrived and nothing else, for a measurement that
        counts silences itself."""
        self.fill_losses = fill_losses
        self.rate = rate
        self.channels = channels
        self._lock = threading.Lock()
        self._data = np.zeros((rate * 30, channels), dtype=np.int16)
        self._count = 0
        self._offset = float("inf")
        self._chunks = 0
        self._late_since = None  # (arrival time, first sample) of the arrivals late so far
        self._late_count = 0
        self._late_least = float("inf")
        self.revision = 0
        self.lost = []  # (frame index, frames of silence put there)
        self.arrivals = []  # (harness time, frames recorded by then), for sample_times()
        self._reader = None
        if pipe is not None:
            self._reader = threading.Thread(target=self._read, args=(pipe,), daemon=True)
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
            whole = len(chunk) - len(chunk) % (2 * self.channels)
            spare = chunk[whole:]
            self.take(np.frombuffer(chunk[:whole], dtype="<i2"), arrived)

    def take(self, samples: np.ndarray, arrived: float):
        """Adds whole frames of interleaved samples that arrived at the given harness time."""
        with self._lock:
            begin = self._count
            self._append(samples.reshape(-1, self.channels))
            self.arrivals.append((arrived, self._count))
            if not self._calibrated():
                self._chunks += 1
                self._offset = min(self._offset, arrived - self._count / self.rate)
            elif self.fill_losses:
                self._watch_loss(begin, arrived)

    def _append(self, frames: np.ndarray):
        end = self._count + frames.shape[0]
        if end > self._data.shape[0]:
            grown = np.zeros((max(end, 2 * self._data.shape[0]), self.channels), dtype=np.int16)
            grown[: self._count] = self._data[: self._count]
            self._data = grown
        self._data[self._count:end] = frames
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
            gap = round(self._late_least * self.rate)
            moved = self._data[where:self._count].copy()
            self._count = where
            self._append(np.zeros((gap, self.channels), dtype=np.int16))
            self._append(moved)
            self.lost.append((where, gap))
            self.revision += 1
            self._late_since = None

    def samples(self) -> np.ndarray:
        """The first channel of everything recorded so far; earlier samples change only with the
        revision."""
        with self._lock:
            return self._data[: self._count, 0]

    def snapshot(self) -> tuple[int, np.ndarray, tuple]:
        """The revision, every frame recorded so far and where silence stands in for lost data."""
        with self._lock:
            return self.revision, self._data[: self._count], tuple(self.lost)

    def calibrated(self) -> bool:
        with self._lock:
            return self._calibrated()

    def _calibrated(self) -> bool:
        return self._count >= CALIBRATION_SECONDS * self.rate and self._chunks >= CALIBRATION_CHUNKS

    def time_of(self, index: float) -> float:
        return self._offset + index / self.rate

    def index_at(self, moment: float) -> int:
        """The first frame that sounded at or after moment."""
        return max(0, int(np.ceil((moment - self._offset) * self.rate)))

    def recorded_until(self) -> float:
        """The harness time up to which the recording is complete."""
        with self._lock:
            return self._offset + self._count / self.rate if self._count else float("-inf")

    def lost_ms(self) -> float:
        with self._lock:
            return sum(gap for _, gap in self.lost) * 1000 / self.rate

    def ended(self) -> bool:
        return not self._reader.is_alive()

    def join(self, timeout: float):
        """Waits for the reading to end, once parec has been stopped."""
        self._reader.join(timeout)

    def _implied_zero(self) -> tuple[np.ndarray, np.ndarray]:
        """Per chunk: the frames recorded once it arrived, and the time it implies for frame 0."""
        with self._lock:
            arrived = np.array([a for a, _ in self.arrivals], dtype=np.float64)
            counts = np.array([n for _, n in self.arrivals], dtype=np.float64)
        return counts, arrived - counts / self.rate

    def sample_times(self, indices, window: float = 0.5) -> np.ndarray:
        """The harness time of each frame index, from the arrivals alone and locally, for a long
        recording whose sink clock may drift against the harness's: of the chunks that end within
        window seconds after the index, each one's arrival less the frames after the index is no
        earlier than the truth, and the earliest leaves only the least delay of delivery in."""
        counts, zero = self._implied_zero()
        out = []
        for index in indices:
            lo = np.searchsorted(counts, index, side="right")
            hi = np.searchsorted(counts, index + window * self.rate, side="right")
            out.append(zero[lo:max(hi, lo + 1)].min() + index / self.rate if lo < counts.size else np.nan)
        return np.array(out)

    def drift_ms(self) -> float:
        """How far the time implied for frame 0 moves from the first second to the last."""
        counts, zero = self._implied_zero()
        head, tail = counts < self.rate, counts > counts[-1] - self.rate
        return (zero[tail].min() - zero[head].min()) * 1000

    def save(self, path):
        """Raw 16-bit samples, the channels of each frame in turn."""
        with self._lock:
            self._data[: self._count].tofile(path)


def parec_argv(rate: int, channels: int = 1, latency_ms: int = 5, sink: str = "cap") -> list[str]:
    """parec recording a sink's monitor as raw 16-bit frames on its standard output."""
    return ["parec", "-d", f"{sink}.monitor", "--format=s16le", f"--channels={channels}", f"--rate={rate}",
            f"--latency-msec={latency_ms}", "--raw"]


class ParecRecorder(Recorder):
    """A recorder that starts parec itself, in the environment given, and stops it: for a
    measurement that counts every silence itself, so nothing stands in for lost data. parec runs
    in a group of its own and dies with the process that started it, should that be killed."""

    def __init__(self, rate: int, env: dict | None = None):
        self.proc = subprocess.Popen(parec_argv(rate), env=env, stdout=subprocess.PIPE,
                                     preexec_fn=own_group_dying_with_harness)
        super().__init__(self.proc.stdout, rate, fill_losses=False)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)
        self.join(timeout=5)
