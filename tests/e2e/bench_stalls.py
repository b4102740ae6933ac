#!/usr/bin/env python3
"""Measures how the game meets stalls and losses of its sound device, on each way to a sound
server: the sink suspended and the server stopped, for 1.5, 3 and 10 s, while the welcome, a
number or a key's answer sounds (the cue goes on whole, read exactly, the next key is heard,
Escape ends with 0); Escape and SIGTERM in a stall; and a killed server, a destroyed sink and the
only sink unloaded with a stand-in ready (reported within 1.5 s and its box shown). Prints one
table per way and writes every run, a JSON line each, to --out/runs.jsonl.

    tests/e2e/bench_stalls.py --build-dir build --runs 5 --path pulseaudio
"""

import argparse
import json
import os
import signal
import sys
import time
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from hollenby_e2e.play import HINTS, OUTCOMES, WIN_CUES, guess, number_cue, start_game_and_wait  # noqa: E402
from hollenby_e2e.scenarios import expect_report  # noqa: E402
from hollenby_e2e.session import Config, Session  # noqa: E402
from hollenby_e2e.sound_server import PATHS  # noqa: E402
from hollenby_e2e.stalls import (STALLS, escape_in_stall, first_key_heard, hold, recording_went_quiet,  # noqa: E402
                                 whole_after)  # noqa: E402
from hollenby_e2e.waiting import Failure  # noqa: E402

SECONDS = (1.5, 3.0, 10.0)
MOMENTS = ("welcome", "number", "key")
LOSS_BOUND = 1.5


def reach(s: Session, moment: str):
    """Starts a game and returns it with the cue of the moment, once that cue is heard."""
    if moment == "welcome":
        started = time.monotonic()
        game = s.start_game()
        return game, s.wait_cue("welcome.wav", after=started, timeout=15, program=game)
    started = time.monotonic()
    game = start_game_and_wait(s)
    if moment == "number":
        at = s.press("Up", expect=number_cue(2))
        return game, s.wait_cue(number_cue(2), after=at, program=game)
    _, answer = guess(s, game)  # Enter on 1: "sorry.wav" or "correct.wav", a waited cue
    return game, answer


def next_key_heard(s: Session, game, moment: str, cue, afresh: bool):
    """After the stalled cue and what follows it, a key is answered with its cue. Where the sink
    was recorded afresh, the cues that follow may have gone by unrecorded."""
    if afresh:
        key, expect = ("Down", "no.wav") if moment == "key" and cue.name == "correct.wav" else ("Up", None)
        first_key_heard(s, game, key, expect or number_cue(3 if moment == "number" else 2))
        return
    if moment == "welcome":
        s.wait_cue("1.wav", after=cue.start, timeout=10, ended=True, program=game)
        key, expect = "Up", number_cue(2)
    elif moment == "number":
        key, expect = "Up", number_cue(3)
    elif cue.name == "sorry.wav":
        s.wait_cue(HINTS, after=cue.start, timeout=10, ended=True, program=game)
        key, expect = "Up", number_cue(2)
    else:
        s.wait_cue(WIN_CUES, after=cue.start, timeout=10, ended=True, program=game)
        s.wait_cue("yes.wav", after=cue.start, timeout=10, program=game)
        key, expect = "Down", "no.wav"
    at = s.press(key, expect=expect)
    s.wait_cue(expect, after=at, program=game)


def stall_run(s: Session, kind: str, seconds: float, moment: str) -> dict:
    """Each goal of a stall on its own: no ending, the cue whole, the next key heard, Escape 0."""
    stall = STALLS[kind]
    game, cue = reach(s, moment)
    hold(s, stall, game, seconds)  # fails the run at a false ending: nothing else can follow
    result = {"no_ending": True, "recorded_afresh": recording_went_quiet(s, stall, game, time.monotonic())}
    if not result["recorded_afresh"]:  # else the cue's rest went by unrecorded
        try:
            heard = whole_after(s, game, cue, timeout=15, stall=stall)
            result["whole"] = True
            result["paused_lost_ms"] = heard.paused_lost_ms
            result["server_repeated_ms"] = heard.longer_ms  # PipeWire's cycles played twice
        except Failure as failure:
            result["whole"] = False
            result["why_not_whole"] = str(failure).splitlines()[0]
    try:
        next_key_heard(s, game, moment, cue, result["recorded_afresh"])
        result["next_key"] = True
    except Failure as failure:
        result["next_key"] = False
        result["why_no_key"] = str(failure).splitlines()[0]
    at = s.press("Escape")
    s.expect_exit(game, 0, 5, "exit status after Escape")
    result["escape_ms"] = 1000 * (game.started.ended_at - s.press_sent_by(at))
    s.heard_after_exit(game)
    return result


def end_in_stall_run(s: Session, kind: str, how: str) -> dict:
    stall = STALLS[kind]
    game, _ = reach(s, "welcome")
    if how == "escape":
        return {"ms": 1000 * escape_in_stall(s, stall, game)}
    stall.begin(s)
    try:
        if game.started.wait_end(0.5):  # the stall under way, as a player meets it
            raise Failure(f"the game ended in a {stall.name} before SIGTERM")
        sent = time.monotonic()
        os.kill(game.started.pid, signal.SIGTERM)
        ended = game.started.wait_end(5)
    finally:
        stall.end(s)
    if not ended or game.status != 0:
        raise Failure(f"SIGTERM in a {stall.name}: ended {ended}, status {game.status}")
    s.heard_after_exit(game)
    return {"ms": 1000 * (game.started.ended_at - sent)}


def loss_run(s: Session, kind: str) -> dict:
    if kind == "stand-in":
        if s.config.sound_server == "pulseaudio":
            s.sound.pactl("load-module", "module-always-sink")
        lose = s.sound.unload_sink
    else:
        lose = {"killed": s.sound.kill, "sink destroyed": s.sound.unload_sink}[kind]
    game = s.start_game()
    s.wait_cue("welcome.wav", after=0, timeout=15, program=game)
    lost = time.monotonic()
    lose()
    expect_report(s, game, "The sound device was lost.")  # on standard error, then its box
    ms = 1000 * (game.reported_at - lost)
    if ms > 1000 * LOSS_BOUND:
        raise Failure(f"reported {ms:.0f} ms after the loss")
    return {"ms": ms}


def config_for(args, path: str) -> Config:
    build = Path(args.build_dir)
    server, game_driver, reference_driver = PATHS[path]
    return Config(game=[str((build / "hollenby").resolve())],
                  reference=[str((build / "tests/e2e/reference_player").resolve())],
                  out_dir=Path(args.out).resolve() / path, audio_driver=game_driver,
                  reference_driver=reference_driver, sound_server=server)


def record(out, path, cell, run, result=None, failure=None):
    line = {"path": path, "cell": cell, "run": run, "ok": failure is None, **(result or {})}
    if failure is not None:
        line["failure"] = str(failure).splitlines()[0]
    out.write(json.dumps(line) + "\n")
    out.flush()
    print(("PASS " if failure is None else "FAIL ") + json.dumps(line), flush=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--path", choices=PATHS, required="--table" not in sys.argv)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, nargs="*", default=SECONDS)
    parser.add_argument("--out", default="build/bench-stalls")
    parser.add_argument("--table", nargs="+", metavar="RUNS.jsonl",
                        help="only print the runs written before as one markdown table, a column per way")
    args, _ = parser.parse_known_args() if "--table" in sys.argv else (parser.parse_args(), None)
    if args.table:
        return markdown_table([Path(f) for f in args.table])
    Path(args.out).mkdir(parents=True, exist_ok=True)
    path = args.path
    config = config_for(args, path)
    with open(Path(args.out) / f"runs-{path}.jsonl", "a") as out:
        for run in range(args.runs):
            for kind in STALLS:
                for seconds in args.seconds:
                    for moment in MOMENTS:
                        cell = f"{kind} {seconds:g} s during the {moment}"
                        with Session(f"{kind}-{seconds:g}-{moment}".replace(" ", "_"), config) as s:
                            try:
                                record(out, path, cell, run, stall_run(s, kind, seconds, moment))
                            except Failure as failure:
                                record(out, path, cell, run, failure=failure)
                for how in ("escape", "sigterm"):
                    with Session(f"{kind}-{how}", config) as s:
                        try:
                            record(out, path, f"{how} in a {kind}", run, end_in_stall_run(s, kind, how))
                        except Failure as failure:
                            record(out, path, f"{how} in a {kind}", run, failure=failure)
            for kind in ("killed", "sink destroyed", "stand-in"):
                with Session(f"loss-{kind}".replace(" ", "_"), config) as s:
                    try:
                        record(out, path, f"loss: {kind}", run, loss_run(s, kind))
                    except Failure as failure:
                        record(out, path, f"loss: {kind}", run, failure=failure)
    return summarize(Path(args.out) / f"runs-{path}.jsonl")


def cell_text(runs: list[dict]) -> str:
    """One cell of the table: how many runs met every goal, and what fell short."""
    ok = [r for r in runs if r["ok"]]
    if "escape_ms" not in (ok or [{}])[0] and "no_ending" not in (ok or [{}])[0]:
        figures = [r["ms"] for r in ok]
        text = f"{len(ok)}/{len(runs)}"
        return text + (f", {min(figures):.0f}-{max(figures):.0f} ms" if figures else "")
    parts = [f"goes on {len(ok)}/{len(runs)}"]
    heard = [r for r in ok if "whole" in r]
    if heard:
        parts.append(f"whole {sum(r['whole'] for r in heard)}/{len(heard)}")
    parts.append(f"key {sum(r.get('next_key', False) for r in ok)}/{len(ok)}")
    parts.append(f"Esc 0 in {max(r['escape_ms'] for r in ok):.0f} ms" if ok else "")
    afresh = sum(r.get("recorded_afresh", False) for r in ok)
    if afresh:
        parts.append(f"recorded afresh {afresh}")
    repeated = sum(bool(r.get("server_repeated_ms")) for r in heard)
    if repeated:
        parts.append(f"a cycle twice {repeated}")
    lost = [r["paused_lost_ms"] for r in heard if r.get("paused_lost_ms")]
    if lost:
        parts.append(f"server dropped <= {max(lost):.1f} ms in {len(lost)}")
    return ", ".join(p for p in parts if p)


def markdown_table(files: list[Path]) -> int:
    cells = defaultdict(list)
    paths = []
    for runs_file in files:
        for line in runs_file.read_text().splitlines():
            run = json.loads(line)
            cells[(run["cell"], run["path"])].append(run)
            if run["path"] not in paths:
                paths.append(run["path"])
    print("| event | " + " | ".join(paths) + " |")
    print("|---|" + "---|" * len(paths))
    for cell in dict.fromkeys(c for c, _ in cells):
        print(f"| {cell} | " + " | ".join(cell_text(cells.get((cell, p), [])) if cells.get((cell, p)) else "-"
                                          for p in paths) + " |")
    return 0


def summarize(runs_file: Path) -> int:
    cells = defaultdict(list)
    for line in runs_file.read_text().splitlines():
        run = json.loads(line)
        cells[(run["path"], run["cell"])].append(run)
    for (path, cell), runs in cells.items():
        ok = [r for r in runs if r["ok"]]
        parts = [f"{len(ok)}/{len(runs)} ended as the player chose" if "no_ending" in (ok or [{}])[0]
                 else f"{len(ok)}/{len(runs)} ok"]
        heard = [r for r in ok if "whole" in r]
        if heard:
            parts.append(f"whole {sum(r['whole'] for r in heard)}/{len(heard)}")
        if any("next_key" in r for r in ok):
            parts.append(f"next key {sum(r['next_key'] for r in ok)}/{len(ok)}")
        afresh = sum(r.get("recorded_afresh", False) for r in ok)
        if afresh:
            parts.append(f"recording stayed paused {afresh}/{len(ok)}")
        repeated = [r["server_repeated_ms"] for r in heard if r.get("server_repeated_ms")]
        if repeated:
            parts.append(f"a server cycle twice in {len(repeated)} ({max(repeated):.1f} ms at most)")
        lost = [r["paused_lost_ms"] for r in heard if r.get("paused_lost_ms")]
        if lost:
            parts.append(f"server dropped {min(lost):.1f}-{max(lost):.1f} ms in {len(lost)}")
        figures = [r.get("ms", r.get("escape_ms")) for r in ok]
        figures = [f for f in figures if f is not None]
        if figures:
            parts.append(f"{min(figures):.0f}-{max(figures):.0f} ms")
        print(f"{path:15} {cell:40} " + ", ".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
