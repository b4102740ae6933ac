#!/usr/bin/env python3
"""Checks that the cue names are read from the game's catalogue as its functions build them, and
that a catalogue this reader does not understand is an error, not a shorter list."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e.cue_names import CATALOGUE, CatalogueError, cue_names, parse_catalogue  # noqa: E402


class CueNames(unittest.TestCase):
    def test_the_catalogue_gives_every_name_once_in_its_order(self):
        names = cue_names()
        self.assertEqual(len(names), 27)
        self.assertEqual(len(set(names)), 27)
        self.assertEqual(names[:3], ("welcome.wav", "selected.wav", "1.wav"))
        self.assertEqual(names[11], "10.wav")
        self.assertEqual(names[13:19], tuple(f"win{d}.wav" for d in range(1, 7)))
        self.assertIn("GameOver.wav", names)
        self.assertEqual(names[-1], "thanks.wav")

    def test_a_catalogue_it_cannot_read_is_an_error(self):
        text = CATALOGUE.read_text()
        broken = {
            "an unknown item": text.replace("NumberCue(10),", "TenCue(),"),
            "an unknown constant": text.replace("CueName(kThanksCue)", "CueName(kFarewellCue)"),
            "a count that differs": text.replace("std::array<CueName, 27>& AllCues", "std::array<CueName, 28>& AllCues"),
            "no list": text.replace("AllCues()", "EveryCue()"),
        }
        for what, changed in broken.items():
            with self.subTest(what):
                self.assertNotEqual(changed, text)
                with self.assertRaises(CatalogueError):
                    parse_catalogue(changed)


if __name__ == "__main__":
    unittest.main()
