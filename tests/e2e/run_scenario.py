#!/usr/bin/env python3
"""Runs one end-to-end scenario of Hollenby (or lists them): its own X server, sound server and
recording, the game started from a cue pack of the harness's own, keys sent, the cues heard
checked."""

import argparse
import os
import shlex
import shutil
import signal
import sys
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e.scenarios import SCENARIOS  # noqa: E402
from hollenby_e2e.session import Config  # noqa: E402
from hollenby_e2e.sound_server import PATHS  # noqa: E402
from hollenby_e2e.waiting import Failure  # noqa: E402


def command(text: str, what: str) -> list[str]:
    """A program and its arguments, split as a shell would split words but never run by one; a
    program named by a path is made absolute, since it is started inside the cue pack."""
    argv = shlex.split(text)
    if not argv:
        sys.exit(f"no {what} command given")
    if "/" in argv[0]:
        argv[0] = str(Path(argv[0]).resolve())
    elif shutil.which(argv[0]) is None:
        sys.exit(f"the {what} program {argv[0]!r} is not on PATH")
    if "/" in argv[0] and not os.access(argv[0], os.X_OK):
        sys.exit(f"the {what} program {argv[0]} is not there (build it first)")
    return argv


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", nargs="?", help="the scenario to run")
    parser.add_argument("--list", action="store_true", help="print every scenario's name")
    parser.add_argument("--build-dir", default="build", help="where the game was built (default: build)")
    parser.add_argument("--game", default=os.environ.get("HOLLENBY_E2E_GAME"),
                        help="the command that starts the game (default: $HOLLENBY_E2E_GAME, "
                             "else BUILD_DIR/hollenby)")
    parser.add_argument("--reference", default=os.environ.get("HOLLENBY_E2E_REFERENCE"),
                        help="the command that starts the reference player (default: "
                             "$HOLLENBY_E2E_REFERENCE, else BUILD_DIR/tests/e2e/reference_player)")
    parser.add_argument("--path", choices=PATHS, default=os.environ.get("HOLLENBY_E2E_PATH", "pulseaudio"),
                        help="the sound server and SDL's audio driver: pulseaudio (both), pipewire "
                             "(the game's own choice of driver, the reference player's pipewire "
                             "driver) or pipewire-pulse (SDL's pulseaudio driver through "
                             "PipeWire) (default: $HOLLENBY_E2E_PATH, else pulseaudio)")
    parser.add_argument("--out", help="where each scenario leaves its recording, timeline and logs "
                                      "(default: BUILD_DIR/tests/e2e/out)")
    parser.add_argument("--startup-dropout-ms", type=float,
                        default=float(os.environ.get("HOLLENBY_E2E_STARTUP_DROPOUT_MS", "0")),
                        help="how much of the first cue the sound start may lose and it still "
                             "counts as whole (default: $HOLLENBY_E2E_STARTUP_DROPOUT_MS, else 0)")
    parser.add_argument("--time-scale", type=float,
                        default=float(os.environ.get("HOLLENBY_E2E_TIME_SCALE", "1")),
                        help="stretches every wait (default: $HOLLENBY_E2E_TIME_SCALE, else 1)")
    args = parser.parse_args()

    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    if args.scenario not in SCENARIOS:
        parser.error(f"unknown scenario {args.scenario!r}; --list shows them")

    build = Path(args.build_dir)
    server, game_driver, reference_driver = PATHS[args.path]
    if "HOLLENBY_E2E_AUDIODRIVER" in os.environ:  # for both programs; empty leaves it unset
        game_driver = reference_driver = os.environ["HOLLENBY_E2E_AUDIODRIVER"] or None
    config = Config(
        game=command(args.game or str(build / "hollenby"), "game"),
        reference=command(args.reference or str(build / "tests/e2e/reference_player"), "reference"),
        out_dir=Path(args.out or build / "tests/e2e/out").resolve(),
        time_scale=args.time_scale,
        startup_dropout_ms=args.startup_dropout_ms,
        audio_driver=game_driver,
        reference_driver=reference_driver,
        sound_server=server,
        speech_pack=Path(os.environ.get("HOLLENBY_E2E_SPEECH_PACK") or build / "cues").resolve(),
    )

    # A SIGTERM (ctest's timeout, a Ctrl-C) unwinds like a failure, so everything gets stopped.
    def interrupted(signum, _frame):
        raise Failure(f"interrupted by signal {signum}")
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)

    from hollenby_e2e.figures import summary
    from hollenby_e2e.session import Session
    scenario = SCENARIOS[args.scenario]
    try:
        with Session(args.scenario, config, with_sound_server=scenario.sound_server) as session:
            scenario.run(session)
            # Read exactly, all the game played is known: a fault anywhere fails, not only where
            # the scenario looked.
            if scenario.sound_server and scenario.own_pack:
                session.expect_no_faults()
            for line in summary(session):
                print(line)
    except Failure as failure:
        print(f"FAIL {args.scenario}: {failure}", file=sys.stderr)
        return 1
    except Exception:  # a fault of the harness itself; everything started has been stopped
        traceback.print_exc()
        print(f"FAIL {args.scenario}: the harness failed", file=sys.stderr)
        return 1
    print(f"PASS {args.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
