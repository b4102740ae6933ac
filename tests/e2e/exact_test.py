#!/usr/bin/env python3
"""Checks the coded pack and the exact reading on recordings made up here, where the answer is
known frame by frame: whole and cut cues, a cue restarting itself, silence and skips inside a
cue, a piece played twice, a stray piece, changed samples, what the capture lost, and a
recording read while it grows."""

import sys
import unittest
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e import coded_pack  # noqa: E402
from hollenby_e2e.cue_names import cue_names  # noqa: E402
from hollenby_e2e.exact import SETTLE_MS, ExactReader, read  # noqa: E402

RATE = coded_pack.RATE
PERIOD = 1024  # a device period at the sink's rate


def cue(name: str, begin: int = 0, end: int | None = None) -> np.ndarray:
    """Frames begin to end of a cue's file: what a player plays of it."""
    return coded_pack.samples_of(name)[begin:end]


def silence(frames: int) -> np.ndarray:
    return np.zeros(frames, dtype=np.int16)


def stereo(*parts) -> np.ndarray:
    """The sink's monitor as recorded: the mono cue on both channels."""
    x = np.concatenate(parts)
    return np.stack([x, x], axis=1)


def summary(heard):
    return [(h.name, h.whole) for h in heard]


class CodedPack(unittest.TestCase):
    def test_every_pair_of_neighbours_names_its_cue_and_frame(self):
        for index, name in enumerate(cue_names()):
            with self.subTest(name=name):
                x = cue(name)
                self.assertEqual(x.size, round(coded_pack.frames_of(name)))
                self.assertTrue(np.all(x != 0), "a frame of a cue is silence")
                self.assertEqual(np.unique(x).size, x.size, "two frames of a cue are alike")
                number, frame = coded_pack.decode_pairs(x[:-1], x[1:])
                self.assertTrue(np.all(number == index) and np.all(frame == np.arange(x.size - 1)))

    def test_frames_that_do_not_follow_each_other_are_not_read_as_neighbours(self):
        x = cue("welcome.wav")
        skipped = coded_pack.decode_pairs(x[:-2], x[2:])[0]
        back = coded_pack.decode_pairs(x[1:], x[:-1])[0]
        other = coded_pack.decode_pairs(x[:1000], cue("thanks.wav", 0, 1000))[0]
        self.assertEqual((np.sum(skipped >= 0), np.sum(back >= 0), np.sum(other >= 0)), (0, 0, 0))


class ExactReading(unittest.TestCase):
    def test_a_sequence_of_whole_cues_is_read_in_order_at_its_frame(self):
        x = stereo(silence(1920), cue("welcome.wav"), silence(100), cue("selected.wav"), cue("1.wav"),
                   silence(5000))
        heard = read(x)
        self.assertEqual(summary(heard), [("welcome.wav", True), ("selected.wav", True), ("1.wav", True)])
        welcome = coded_pack.frames_of("welcome.wav")
        self.assertEqual([h.start for h in heard], [1920, 1920 + welcome + 100, 1920 + welcome + 100
                                                    + coded_pack.frames_of("selected.wav")])
        self.assertEqual(heard[1].played_ms, 700)
        self.assertEqual([(h.dropouts, h.longer_ms, h.faults) for h in heard], [(0, 0.0, ())] * 3)

    def test_every_cue_of_the_pack_is_told_apart(self):
        heard = read(stereo(*(cue(name) for name in cue_names())))
        self.assertEqual(summary(heard), [(name, True) for name in cue_names()])

    def test_a_cue_cut_off_by_the_next_or_by_itself_counts_as_cut(self):
        for cut in (PERIOD, 836, 3 * PERIOD + 17):
            with self.subTest(cut=cut):
                x = stereo(cue("2.wav", 0, cut), cue("3.wav", 0, cut), cue("10.wav", 0, cut),
                           cue("10.wav", 0, cut), cue("10.wav"), silence(100))
                self.assertEqual(summary(read(x)), [("2.wav", False), ("3.wav", False), ("10.wav", False),
                                                    ("10.wav", False), ("10.wav", True)])

    def test_a_cue_cut_off_after_its_first_frame_is_that_cue_cut(self):
        # Up and at once Escape: one frame of the number sounded, with no neighbour to name it.
        heard = read(stereo(cue("1.wav"), silence(400), cue("2.wav", 0, 1), silence(20000)))
        self.assertEqual(summary(heard), [("1.wav", True), ("2.wav", False)])
        self.assertEqual(heard[1].faults, ())
        # a lone sample that is no cue's first frame is still a changed sample
        odd = stereo(cue("1.wav"), silence(400), cue("2.wav", 0, 1) + 1, silence(20000))
        self.assertEqual([h.name for h in read(odd)], ["1.wav", "?"])

    def test_silence_inside_a_cue_is_a_dropout_whether_it_goes_on_where_it_stopped_or_further(self):
        for skipped in (0, 240, 2 * PERIOD):
            with self.subTest(skipped=skipped):
                at = 9000
                x = stereo(cue("sorry.wav", 0, at), silence(512), cue("sorry.wav", at + skipped), silence(100))
                (heard,) = read(x)
                self.assertEqual((heard.name, heard.whole, heard.dropouts, heard.faults),
                                 ("sorry.wav", True, 1, ()))
                self.assertAlmostEqual(heard.played_ms * RATE / 1000, coded_pack.frames_of("sorry.wav") - skipped)

    def test_a_long_silence_inside_a_cue_is_a_pause_only_where_it_goes_on_where_it_stopped(self):
        at, quiet = 9000, 2 * RATE  # two seconds: far longer than any dropout
        for skipped in (0, 52):  # at its next frame, or what the server dropped catching up
            with self.subTest(skipped=skipped):
                x = stereo(cue("sorry.wav", 0, at), silence(quiet), cue("sorry.wav", at + skipped), silence(100))
                (heard,) = read(x)
                self.assertEqual((heard.name, heard.whole, heard.pauses, heard.paused_lost, heard.dropouts,
                                  heard.faults), ("sorry.wav", True, 1, skipped, 0, ()))
                self.assertAlmostEqual(heard.played_ms * RATE / 1000, coded_pack.frames_of("sorry.wav") - skipped)
        for skipped in (PERIOD, 4 * PERIOD):  # further on than a stream's start: a stray piece
            with self.subTest(skipped=skipped):
                x = stereo(cue("sorry.wav", 0, at), silence(quiet), cue("sorry.wav", at + skipped), silence(100))
                heard = read(x)
                self.assertEqual(summary(heard), [("sorry.wav", False), ("sorry.wav", False)])
                self.assertEqual(heard[0].pauses, 0)
                self.assertTrue(heard[1].faults[0].startswith("a stray piece"))
        # After a pause a cue heard whole again from its start is a new play, not the paused one
        x = stereo(cue("sorry.wav", 0, at), silence(quiet), cue("sorry.wav"), silence(100))
        self.assertEqual(summary(read(x)), [("sorry.wav", False), ("sorry.wav", True)])

    def test_a_piece_played_twice_is_a_fault_of_that_cue(self):
        # A ring buffer that ran dry plays what it held a ring earlier: here 8 periods of 512.
        at, ring, period = 9000, 8 * 512, 512
        x = stereo(cue("sorry.wav", 0, at), cue("sorry.wav", at - ring, at - ring + period),
                   cue("sorry.wav", at), silence(100))
        (heard,) = read(x)
        self.assertEqual((heard.name, heard.whole), ("sorry.wav", True))
        self.assertEqual(heard.longer_ms, period * 1000 / RATE)
        self.assertEqual(heard.faults, (f"frames {at - ring} to {at - ring + period - 1} played again",))

    def test_a_stray_piece_of_a_cue_cut_off_before_is_a_fault_in_its_place(self):
        x = stereo(cue("2.wav", 0, 2000), cue("3.wav", 0, 3000), cue("2.wav", 2000, 2500), cue("3.wav", 3000),
                   silence(100))
        heard = read(x)
        self.assertEqual(summary(heard), [("2.wav", False), ("3.wav", True), ("2.wav", False)])
        self.assertEqual([h.start for h in heard], [0, 2000, 5000 - 2000])
        self.assertEqual(heard[2].faults, ("a stray piece: frames 2000 to 2499 of its file, which follow on "
                                           "from nothing heard before",))
        self.assertEqual(heard[1].dropouts, 0)

    def test_samples_the_server_changed_are_a_fault(self):
        louder = cue("5.wav").astype(np.int32)
        louder[3000:3600] = louder[3000:3600] * 2
        changed = np.clip(louder, -32768, 32767).astype(np.int16)
        x = stereo(changed, silence(100))
        heard = read(x)
        self.assertIn("?", [h.name for h in heard])
        self.assertTrue(all(h.faults for h in heard if h.name == "?"))
        apart = stereo(cue("6.wav"), silence(100))
        apart[500:700, 1] = apart[500:700, 1] // 2
        heard = read(apart)
        self.assertEqual([h.faults for h in heard if h.name == "?"],
                         [("the server changed the samples: its channels differ, neither silent",)])

    def test_a_cycle_on_one_channel_only_is_a_dropout(self):
        # As PipeWire played a stream that ran dry: one channel silent for 256 frames, the other
        # going on with the cue.
        for channel in (0, 1):
            with self.subTest(channel=channel):
                x = stereo(cue("welcome.wav"), silence(100))
                x[20000:20256, channel] = 0
                (heard,) = read(x)
                self.assertEqual((heard.name, heard.whole, heard.dropouts, heard.faults),
                                 ("welcome.wav", True, 1, ()))

    def test_a_cycle_with_one_channel_a_cycle_behind_the_other_is_a_dropout(self):
        # As pipewire-pulse played a stream that ran dry, with four busy cores: silence, then a
        # 256-frame cycle with the left channel at frames 2920 on and the right at 3176 on, then
        # both at 3432 on.
        at, cycle = 2920, 256
        x = stereo(cue("selected.wav", 0, at), silence(300), cue("selected.wav", at, at + cycle),
                   cue("selected.wav", at + 2 * cycle), silence(100))
        x[at + 300:at + 300 + cycle, 1] = cue("selected.wav", at + cycle, at + 2 * cycle)
        (heard,) = read(x)
        self.assertEqual((heard.name, heard.whole, heard.faults, heard.dropouts), ("selected.wav", True, (), 1))
        # the same cycle with its right channel from another cue, or at another frame of the left's
        # cue, is a fault
        for other in (cue("5.wav", at + cycle, at + 2 * cycle), cue("selected.wav", at, at + cycle) // 2):
            y = x.copy()
            y[at + 300:at + 300 + cycle, 1] = other
            self.assertTrue(any(h.faults for h in read(y)))

    def test_what_the_capture_lost_is_neither_a_dropout_nor_a_cut(self):
        lost = 256
        # inside a cue: the recorder put silence where the data went missing
        x = stereo(cue("8.wav", 0, 5000), silence(lost), cue("8.wav", 5000 + lost), silence(100))
        (heard,) = read(x, lost=((5000, lost),))
        self.assertEqual((heard.whole, heard.dropouts, heard.faults), (True, 0, ()))
        # over a cue's end, and over the start of the same cue again
        end = coded_pack.frames_of("10.wav")
        x = stereo(cue("10.wav", 0, end - 100), silence(lost), cue("9.wav"), cue("10.wav", 0, 4000),
                   silence(lost), cue("10.wav", 100), silence(100))
        second_loss = end - 100 + lost + coded_pack.frames_of("9.wav") + 4000
        heard = read(x, lost=((end - 100, lost), (second_loss, lost)))
        self.assertEqual(summary(heard), [("10.wav", True), ("9.wav", True), ("10.wav", False), ("10.wav", True)])
        self.assertEqual(heard[3].start, second_loss + lost - 100)
        # without a loss there, a cue going back to near its start played a piece twice
        heard = read(x, lost=((end - 100, lost),))
        self.assertEqual(heard[2].faults, ("frames 100 to 3999 played again",))

    def test_the_stream_may_start_up_to_a_period_into_the_first_cue_and_more_only_when_allowed(self):
        for lost in (12, 512, 557):  # as seen on PulseAudio and PipeWire; the game's period there
            with self.subTest(lost=lost):
                heard = read(stereo(cue("welcome.wav", lost), cue("selected.wav"), silence(100)))
                self.assertEqual(summary(heard), [("welcome.wav", True), ("selected.wav", True)])
                self.assertEqual((heard[0].dropouts, heard[0].start), (1, -lost))
        # no more than a period, and only the first cue: the same later is a stray piece
        more = read(stereo(cue("welcome.wav", 600), silence(100)))
        later = read(stereo(cue("1.wav"), cue("welcome.wav", 12), silence(100)))
        self.assertEqual(summary(more), [("welcome.wav", False)])
        self.assertEqual(summary(later), [("1.wav", True), ("welcome.wav", False)])
        self.assertTrue(more[0].faults and later[1].faults)
        # every game started is a new stream: after a silence longer than any dropout (a game that
        # ended, the next one starting) the first cue may lack a period of its start again
        settled = round(SETTLE_MS * RATE / 1000) + 1
        again = read(stereo(cue("welcome.wav", 0, 800), silence(settled), cue("welcome.wav", 167), silence(100)))
        self.assertEqual(summary(again), [("welcome.wav", False), ("welcome.wav", True)])
        self.assertEqual((again[1].dropouts, again[1].faults, again[1].start), (1, (), 800 + settled - 167))
        x = stereo(cue("welcome.wav", 2000), cue("selected.wav"), silence(100))
        self.assertEqual(summary(read(x, startup_dropout_ms=50)), [("welcome.wav", True), ("selected.wav", True)])
        heard = read(x)
        self.assertEqual(summary(heard), [("welcome.wav", False), ("selected.wav", True)])
        self.assertTrue(heard[0].faults)

    def test_a_cue_after_silence_may_lack_up_to_a_period_of_its_start_where_the_stream_ran_dry(self):
        # As heard on pipewire-pulse with four busy cores: the welcome whole, silence, then the
        # next cue from frame 104 on, with dropouts of 256 frames further in.
        x = stereo(cue("welcome.wav"), silence(300), cue("selected.wav", 104, 18280), silence(256),
                   cue("selected.wav", 18536), silence(100))
        heard = read(x)
        self.assertEqual(summary(heard), [("welcome.wav", True), ("selected.wav", True)])
        self.assertEqual((heard[1].dropouts, heard[1].faults, heard[1].start), (2, (), 57600 + 300 - 104))
        # so may the same cue played again once it had played to its end, as heard in the latency
        # scenario on pipewire-pulse: "5.wav" whole, silence, "5.wav" from its frame 48
        heard = read(stereo(cue("5.wav"), silence(300), cue("5.wav", 48), silence(100)))
        self.assertEqual(summary(heard), [("5.wav", True), ("5.wav", True)])
        self.assertEqual((heard[1].dropouts, heard[1].faults), (1, ()))
        # and a cue that follows at once on one cut off before its end, as heard on pipewire-pulse
        # with four busy cores: "2.wav" with dropouts, cut at its frame 4079, then "3.wav" from its
        # frame 156 (what was late was dropped past the point where the game changed cues)
        x = stereo(cue("2.wav", 0, 3000), silence(256), cue("2.wav", 3000, 4079), cue("3.wav", 156), silence(100))
        heard = read(x)
        self.assertEqual(summary(heard), [("2.wav", False), ("3.wav", True)])
        self.assertEqual((heard[1].dropouts, heard[1].faults), (1, ()))
        # further in than a period, or with no silence before it after a cue that ended, it is a
        # stray piece
        for x in (stereo(cue("welcome.wav"), silence(300), cue("selected.wav", 600), silence(100)),
                  stereo(cue("welcome.wav"), cue("selected.wav", 104), silence(100))):
            heard = read(x)
            self.assertEqual(summary(heard), [("welcome.wav", True), ("selected.wav", False)])
            self.assertTrue(heard[1].faults[0].startswith("a stray piece"))

    def test_a_cue_sounding_at_the_end_of_a_finished_recording_counts_as_cut(self):
        self.assertEqual(summary(read(stereo(cue("7.wav", 0, 5000)))), [("7.wav", False)])

    def test_a_growing_recording_reads_as_the_finished_one_and_a_cue_ends_at_its_last_frame(self):
        x = stereo(silence(300), cue("4.wav"), cue("5.wav", 0, 3000), silence(12), cue("5.wav", 3000),
                   cue("6.wav", 0, 1500), cue("6.wav", 0, 700), silence(400), cue("9.wav", 0, 100),
                   silence(300), cue("9.wav", 100), silence(RATE // 2))
        reader = ExactReader()
        rng = np.random.default_rng(7)
        size, states = 0, set()
        while size < x.shape[0]:
            size = min(x.shape[0], size + int(rng.integers(1, 2000)))
            reader.update(x[:size])
            heard = reader.heard()
            four = heard[0] if heard else None
            if four is not None and size >= 300 + coded_pack.frames_of("4.wav"):
                self.assertTrue(four.whole, "4.wav not whole once its last frame is in")
            states.add(tuple(summary(heard)))
        final = summary(read(x))
        self.assertEqual(summary(reader.heard()), final)
        self.assertEqual(final, [("4.wav", True), ("5.wav", True), ("6.wav", False), ("6.wav", False),
                                 ("9.wav", True)])
        self.assertIn((("4.wav", True), ("5.wav", None)), states)


if __name__ == "__main__":
    unittest.main()
