#!/usr/bin/env python3
"""bench/dropouts.py's count on made-up recordings: a steady tone with and without holes, and
recordings that hold too little tone to give a count at all."""

import sys
import unittest
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / 'bench'))
import dropouts  # noqa: E402
from dropouts import RATE  # noqa: E402

SECONDS = 2.0


def tone(seconds):
    return (dropouts.PEAK * np.sin(2 * np.pi * dropouts.HZ * np.arange(int(seconds * RATE)) / RATE)).astype('<i2')


def silence(seconds):
    return np.zeros(int(seconds * RATE), dtype='<i2')


def recording(*pieces):
    """Half a second of silence either side, as the sink's monitor holds it."""
    return np.concatenate([silence(0.5), *pieces, silence(0.5)])


class Counted(unittest.TestCase):
    def test_holes_in_a_whole_tone(self):
        cases = [  # (what, recording, dropouts)
            ('unbroken', recording(tone(SECONDS)), 0),
            ('one 5 ms hole', recording(tone(1.0), silence(0.005), tone(1.0)), 1),
            ('two holes', recording(tone(0.5), silence(0.003), tone(1.0), silence(0.02), tone(0.5)), 2),
            ('a 1 ms hole is no dropout', recording(tone(1.0), silence(0.001), tone(1.0)), 0),
        ]
        for what, x, expected in cases:
            with self.subTest(what):
                count, _silent, seconds, _jumps = dropouts.dropouts(x, SECONDS)
                self.assertEqual(count, expected)
                self.assertAlmostEqual(seconds, SECONDS, delta=0.05)

    def test_too_little_tone_is_an_error_not_a_clean_count(self):
        cases = [  # a recording in which the tone asked for did not sound
            ('silence', recording(silence(SECONDS))),
            ('a short blip', recording(tone(0.1), silence(SECONDS))),
            ('a click at either end', recording(tone(0.01), silence(SECONDS), tone(0.01))),
            ('half the tone', recording(tone(SECONDS / 2))),
        ]
        for what, x in cases:
            with self.subTest(what), self.assertRaises(RuntimeError):
                dropouts.dropouts(x, SECONDS)


if __name__ == '__main__':
    unittest.main()
