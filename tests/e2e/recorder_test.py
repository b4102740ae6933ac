#!/usr/bin/env python3
"""The recorder's clock on made-up arrivals: a capture that loses data, and one held up."""

import sys
import unittest
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hollenby_e2e.recorder import Recorder  # noqa: E402
RATE = 22050  # a mono recording, as the benchmarks make

CHUNK = 118  # a 5.3 ms PipeWire cycle at the recording's rate


def feed(recorder, seconds, start, lost_at=None, lost=0, late_once=None, channels=1):
    """Chunks of ones as the sink plays them from harness time start; the lost samples after
    lost_at never arrive; the arrival at late_once is held up by 50 ms."""
    played = 0
    while played < seconds * RATE:
        played += CHUNK
        if lost_at is not None and lost_at * RATE <= played < lost_at * RATE + lost:
            continue
        arrived = start + played / RATE + 0.0005
        if late_once is not None and abs(played / RATE - late_once) < CHUNK / RATE / 2:
            arrived += 0.05
        recorder.take(np.ones(CHUNK * channels, dtype=np.int16), arrived)
    return start + played / RATE  # when the last sample played


class RecorderClock(unittest.TestCase):
    def test_lost_data_is_stood_in_for_by_silence_where_it_was_lost(self):
        r = Recorder(None, RATE)
        lost = 4 * CHUNK
        last = feed(r, 3.0, start=100.0, lost_at=2.0, lost=lost)
        self.assertEqual(len(r.lost), 1)
        where, gap = r.lost[0]
        self.assertLess(abs(gap - lost), 0.001 * RATE)
        self.assertLess(abs(where / RATE - 2.0), 0.01)
        x = r.samples()
        self.assertTrue(np.all(x[where:where + gap] == 0) and np.all(x[where + gap:] == 1))
        # the last sample is stamped when it sounded, not 21 ms early
        self.assertLess(abs(r.time_of(x.size) - last), 0.002)
        self.assertEqual(r.revision, 1)

    def test_silence_stands_in_for_whole_frames_of_every_channel(self):
        r = Recorder(None, RATE, channels=2)
        feed(r, 3.0, start=100.0, lost_at=2.0, lost=4 * CHUNK, channels=2)
        (where, gap), = r.lost
        _, frames, _ = r.snapshot()
        self.assertEqual(frames.shape[1], 2)
        self.assertTrue(np.all(frames[where:where + gap] == 0) and np.all(frames[where + gap:] == 1))
        self.assertTrue(np.all(frames[:where] == 1))

    def test_a_reader_held_up_once_changes_nothing(self):
        r = Recorder(None, RATE)
        feed(r, 3.0, start=100.0, late_once=2.0)
        self.assertEqual(r.lost, [])
        self.assertTrue(np.all(r.samples() == 1))

    def test_an_unbroken_capture_changes_nothing(self):
        r = Recorder(None, RATE)
        feed(r, 3.0, start=100.0)
        self.assertEqual((r.lost, r.revision), ([], 0))


if __name__ == "__main__":
    unittest.main()
