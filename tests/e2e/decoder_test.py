#!/usr/bin/env python3
"""Checks the tone decoder on recordings made up here, where the answer is known: whole and cut
cues, a cue restarting itself, a dropout inside a cue, a piece of a cue played twice, a sound
start that swallows the first cue's beginning, and a recording read while it grows."""

import sys
import unittest
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e import tone_pack  # noqa: E402
from hollenby_e2e.decoder import Decoder, decode  # noqa: E402

RATE = tone_pack.RATE


def cue(name: str, ms: float | None = None) -> np.ndarray:
    """A cue file's samples, or its first ms milliseconds: what a player plays before a cut."""
    samples = np.array(tone_pack.samples_of(tone_pack.BY_NAME[name]), dtype=np.int16)
    return samples if ms is None else samples[: round(ms * RATE / 1000)]


def silence(ms: float) -> np.ndarray:
    return np.zeros(round(ms * RATE / 1000), dtype=np.int16)


def through_server(x: np.ndarray, seed: int = 1) -> np.ndarray:
    """A little quieter and with some noise, as after the sound server's resampling."""
    noisy = x.astype(float) * 0.9 + np.random.default_rng(seed).normal(0, 40, x.size)
    return np.clip(noisy, -32768, 32767).astype(np.int16)


def summary(heard):
    return [(h.name, h.whole) for h in heard]


class DecoderTest(unittest.TestCase):
    def test_a_sequence_of_whole_cues_is_named_in_order(self):
        x = through_server(np.concatenate([silence(40), cue("welcome.wav"), silence(3),
                                           cue("selected.wav"), cue("1.wav"), silence(100)]))
        heard = decode(x)
        self.assertEqual(summary(heard), [("welcome.wav", True), ("selected.wav", True), ("1.wav", True)])
        self.assertAlmostEqual(heard[0].start / RATE, 0.040, delta=0.002)
        self.assertAlmostEqual(heard[1].played_ms, 700, delta=5)

    def test_every_cue_of_the_pack_is_told_apart(self):
        x = through_server(np.concatenate([cue(t.name) for t in tone_pack.TONES] + [silence(50)]))
        heard = decode(x)
        self.assertEqual(summary(heard), [(t.name, True) for t in tone_pack.TONES])
        self.assertEqual([h.longer_ms for h in heard], [0.0] * len(tone_pack.TONES))

    def test_a_piece_played_twice_makes_the_cue_longer_than_its_file(self):
        # A ring buffer that ran dry plays what it held a ring earlier: here 8 periods of 512.
        sorry = cue("sorry.wav")
        at, ring, period = 9000, 8 * 512, 512
        x = through_server(np.concatenate([sorry[:at], sorry[at - ring:at - ring + period], sorry[at:],
                                           silence(50)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole), ("sorry.wav", True))
        self.assertAlmostEqual(heard.longer_ms, period * 1000 / RATE, delta=3)

    def test_a_cue_cut_off_by_the_next_counts_as_cut(self):
        x = through_server(np.concatenate([cue("2.wav", 100), cue("3.wav", 60), cue("4.wav"), silence(50)]))
        self.assertEqual(summary(decode(x)), [("2.wav", False), ("3.wav", False), ("4.wav", True)])

    def test_a_cue_restarting_itself_is_heard_each_time(self):
        x = through_server(np.concatenate([cue("10.wav", 45), cue("10.wav", 45), cue("10.wav"), silence(50)]))
        self.assertEqual(summary(decode(x)), [("10.wav", False), ("10.wav", False), ("10.wav", True)])

    def test_a_step_cut_off_within_a_period_of_its_start_is_heard_cut(self):
        # Two auto-repeats of a held key reached the game a server period apart (836 frames at
        # 48 kHz) or less: the step between them sounded its lead-in and a few ms of its tone.
        for cut_ms in (836 * 1000 / 48000, 16.0):
            with self.subTest(cut_ms=cut_ms):
                x = through_server(np.concatenate([cue("5.wav", 50), cue("6.wav", cut_ms), cue("7.wav"),
                                                   silence(50)]))
                self.assertEqual(summary(decode(x)), [("5.wav", False), ("6.wav", False), ("7.wav", True)])

    def test_a_dropout_inside_a_cue_is_joined_up(self):
        sorry = cue("sorry.wav")
        x = through_server(np.concatenate([sorry[:5000], silence(30), sorry[5000:], silence(50)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("sorry.wav", True, 2))

    def test_a_cue_broken_by_many_dropouts_still_counts_as_whole(self):
        # The sound server plays silence where the stream ran dry, and skips what came too late.
        welcome = cue("welcome.wav").copy()
        for k in range(1, 15):
            start = round(k * 0.08 * RATE)
            welcome[start:start + round(0.012 * RATE)] = 0
        x = through_server(np.concatenate([welcome, silence(50)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("welcome.wav", True, 15))
        self.assertLess(heard.played_ms, 1200 - 14 * 10)
        self.assertEqual(heard.longer_ms, 0.0)

    def test_a_stream_resuming_at_part_of_its_level_is_the_same_cue_going_on(self):
        # After its server stalled, PipeWire played the stream's next 10 ms at half its level,
        # then nothing for 20 ms: quiet from its first sample like a cue's start, but flat.
        welcome = cue("welcome.wav").copy()
        at, resumed = round(0.6 * RATE), round(0.05 * RATE)
        welcome[at:at + resumed] = 0
        welcome[at + resumed:at + resumed + round(0.010 * RATE)] //= 2
        welcome[at + resumed + round(0.010 * RATE):at + resumed + round(0.030 * RATE)] = 0
        x = through_server(np.concatenate([welcome, silence(300)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("welcome.wav", True, 3))

    def test_a_dropout_in_the_first_millisecond_of_a_cue_leaves_one_cue(self):
        welcome = cue("welcome.wav").copy()
        lead = round(tone_pack.LEAD_IN_MS * RATE / 1000)
        welcome[lead + 60:lead + 60 + round(0.012 * RATE)] = 0  # 2.7 ms into the tone
        x = through_server(np.concatenate([silence(20), welcome, silence(50)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("welcome.wav", True, 2))
        self.assertAlmostEqual(heard.start / RATE, 0.020, delta=0.002)

    def test_a_cue_cut_off_after_a_dropout_counts_as_cut(self):
        sorry = cue("sorry.wav")[: round(0.4 * RATE)].copy()
        sorry[round(0.2 * RATE):round(0.212 * RATE)] = 0
        (heard,) = decode(through_server(np.concatenate([sorry, silence(50)])))
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("sorry.wav", False, 2))

    def test_a_dropout_in_the_fade_at_a_cues_end_leaves_one_whole_cue(self):
        thanks = cue("thanks.wav")
        tail = thanks.size - round(0.0025 * RATE)  # the last 2.5 ms of the fade come late
        x = through_server(np.concatenate([thanks[:tail], silence(12), thanks[tail:], silence(300)]))
        (heard,) = decode(x)
        self.assertEqual((heard.name, heard.whole, len(heard.parts)), ("thanks.wav", True, 2))

    def test_a_cue_cut_off_after_its_rest_came_late_counts_as_cut(self):
        # The stream ran dry twice and what followed was played late, not skipped: the span
        # grows past the cue's length, but it stopped abruptly, as a cut does.
        three = cue("3.wav")
        lead = round(tone_pack.LEAD_IN_MS * RATE / 1000)
        pieces = [three[:lead + 150], silence(180), three[lead + 150:lead + 300], silence(180),
                  three[lead + 300:lead + 500]]
        x = through_server(np.concatenate(pieces + [cue("4.wav"), silence(300)]))
        self.assertEqual(summary(decode(x)), [("3.wav", False), ("4.wav", True)])

    def test_a_cue_stopped_short_counts_as_cut(self):
        x = through_server(np.concatenate([cue("thanks.wav", 400), silence(50)]))
        self.assertEqual(summary(decode(x)), [("thanks.wav", False)])

    def test_the_start_up_dropout_forgives_the_first_cue_only(self):
        clipped = cue("welcome.wav")[round(0.050 * RATE):]  # the first 50 ms lost
        x = through_server(np.concatenate([clipped, silence(5), cue("selected.wav", 650), silence(50)]))
        self.assertEqual(summary(decode(x)), [("welcome.wav", False), ("selected.wav", False)])
        self.assertEqual(summary(decode(x, startup_dropout_ms=60)), [("welcome.wav", True), ("selected.wav", False)])

    def test_a_growing_recording_decodes_as_the_whole(self):
        x = through_server(np.concatenate([silence(20), cue("welcome.wav"), cue("5.wav", 80), cue("6.wav"),
                                           silence(400)]))
        live = Decoder()
        seen_sounding = False
        for end in range(0, x.size, 441):  # 20 ms at a time
            live.update(x[:end])
            seen_sounding |= any(h.sounding for h in live.heard())
        live.update(x)
        self.assertTrue(seen_sounding)
        self.assertEqual(summary(live.heard()), summary(decode(x)))
        self.assertEqual(summary(live.heard()), [("welcome.wav", True), ("5.wav", False), ("6.wav", True)])

    def test_a_cue_is_not_over_until_a_dropout_could_no_longer_be_one(self):
        sorry = cue("sorry.wav")
        live = Decoder()
        live.update(through_server(np.concatenate([sorry[:5000], silence(100)])))
        self.assertIsNone(live.heard()[0].whole)  # this could still be a dropout

    def test_what_the_capture_lost_cannot_make_a_cue_seem_cut(self):
        # 40 ms of the cue's end never reached the recording: silence stands in for it, and the
        # cue stops abruptly there. It is whole only when the recorder says that was lost.
        high = cue("high.wav")
        lost = round(0.040 * RATE)
        where = high.size - lost
        x = through_server(np.concatenate([silence(20), high[:where], np.zeros(lost, dtype=np.int16),
                                           silence(60)]))
        at = round(0.020 * RATE) + where
        self.assertEqual(summary(decode(x)), [("high.wav", False)])
        self.assertEqual(summary(decode(x, lost=((at, lost),))), [("high.wav", True)])
        self.assertEqual(summary(decode(x, lost=((at + lost + 500, lost),))), [("high.wav", False)])


if __name__ == "__main__":
    unittest.main()
