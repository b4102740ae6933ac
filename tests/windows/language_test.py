#!/usr/bin/env python3
"""Under Wine, the game plays the pack of the Windows display language, set for the process as
Wine takes it (LC_ALL): the pack folder of that language and region, else of the language, else
the cues beside the game, which are English. Each folder's "welcome.wav" is unplayable in a way
of its own, so the report of the first cue names the folder the game went into.

    language_test.py --exe hollenby.exe
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from hollenby_e2e.processes import ProcessSet  # noqa: E402

# Each folder's welcome.wav and what the game says of it.
FOLDERS = {
    ".": (None, "there is no file of that name"),  # the cues beside the game: none at all here
    "de": ("folder", "it is a folder, not a sound file"),
    "de_DE": ("empty", "the file is empty"),
    "en": ("not wav", "it is not a WAV file"),
}

CASES = [  # (the process's language, the folder the game must play from)
    ("de_DE.UTF-8", "de_DE"),
    ("de_AT.UTF-8", "de"),  # no pack for Austria: the language's own
    ("fr_FR.UTF-8", "."),  # no French pack here: English, beside the game
    ("en_US.UTF-8", "."),  # English is what lies beside the game, never the en folder
    ("C", "."),
]


def make_folder(root: Path, exe: Path):
    shutil.copy(exe, root / "hollenby.exe")
    for name, (defect, _) in FOLDERS.items():
        folder = root / name
        folder.mkdir(exist_ok=True)
        welcome = folder / "welcome.wav"
        if defect == "folder":
            welcome.mkdir()
        elif defect == "empty":
            welcome.write_bytes(b"")
        elif defect == "not wav":
            welcome.write_bytes(b"not a sound at all, only some text in a file named as a cue")


def run_case(root: Path, language: str, timeout: float) -> str | None:
    """The folder the game's report names, or None when it named none in time."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env.update(LC_ALL=language, SDL_AUDIODRIVER="dummy")
    processes = ProcessSet()
    err = root / f"stderr.{language}"
    try:
        with open(err, "wb") as log:
            game = processes.start("game", ["wine", "hollenby.exe"], cwd=root, env=env,
                                   stdout=subprocess.DEVNULL, stderr=log)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = err.read_text(errors="replace")
            if 'Cannot play cue "welcome.wav"' in text:
                named = [name for name, (_, said) in FOLDERS.items() if said in text]
                return named[0] if len(named) == 1 else f"? ({text.strip()})"
            if not game.running():
                return f"? (ended with status {game.status} without the report: {text.strip()})"
            time.sleep(0.05)
        return None
    finally:
        processes.stop_all()  # the report's box waits for OK: the process goes with it


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    root = Path(tempfile.mkdtemp(prefix="hollenby-language-"))
    failed = 0
    try:
        make_folder(root, Path(args.exe).resolve())
        for language, expected in CASES:
            played = run_case(root, language, args.timeout)
            verdict = "ok" if played == expected else "FAILED"
            failed += played != expected
            print(f"{verdict}: LC_ALL={language}: played from {played!r}, expected {expected!r}", flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
