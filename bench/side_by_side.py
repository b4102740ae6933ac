#!/usr/bin/env python3
"""The game beside a plain SDL program, in one run on one sound server: key (XTest) to the first
loud sample at the null sink, and gaps in a long tone, for each program idle and with four
cores kept busy (stress-ng --cpu 4). The plain program (bench/plain_player.cpp) plays at the
game's own period and at the periods given; paplay or pw-play spawned per cue is the last row
(its gaps: the player playing the long tone by itself).
Needs DISPLAY and the sound server of scripts/bench.sh (bench/with_sound_server.py); prints one
Markdown table.

usage: side_by_side.py BUILD_DIR PATH [--plain FRAMES ...] [--keys N] [--tones N] [--seconds S]
                        [--game CMD --game-period FRAMES] [--plain-program CMD] [--no-spawn]
                        [--beside-game CMD --beside-name TEXT]
                        [--game-variant NAME=VALUE ...]
  PATH        the way to the server, as with_sound_server.py names it (for the per-cue player)
  --plain     periods of the plain program, in frames at the server's rate (default 418 256)
  --game CMD, --plain-program CMD   the programs to start instead of the Linux game and plain
              program, e.g. "wine build-win32/hollenby.exe" (Wine's prefix from the environment:
              scripts/wine-session.sh sets it up); --game-period then gives the game's period in
              frames at the plain program's rate, which bench/hollenby_bench reads only for the
              Linux game
  --beside-game CMD   a second game in a row of its own, named by --beside-name: e.g. a build
              of an earlier commit
  --no-spawn  no row for paplay or pw-play per cue
  The game's own rows run it as BUILD_DIR/bench/hollenby_logged LOG: the game with a probe on its
  device that writes what the period did to LOG; the moves to the longer period are counted in
  the last column. The other games' rows (--game, --beside-game) have no log.
  --game-variant NAME=VALUE   one more row of the game with that set, beside its own row in the
              same run (PULSE_LATENCY_MSEC= : the game asks for no server buffer of its own)
  SIDE_DEBUG=1 prints every latency, and the period logs, on standard error
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

import dropouts
import onset
from hollenby_e2e.recorder import ParecRecorder
from hollenby_e2e.waiting import wait_until

BUSY = ['stress-ng', '--cpu', '4', '--quiet']


def game_period(build, work):
    """The game's period in frames on this server, and the shorter one it starts at, if any."""
    done = subprocess.run([os.path.join(build, 'bench', 'hollenby_bench'), 'game-period'], cwd=work,
                          capture_output=True, text=True, timeout=30, check=True)
    words = done.stdout.split()
    return int(words[0]), int(words[-1]) if 'starting' in words else int(words[0])


def with_period_log(command, log):
    return command if log is None else [*command, log]


def moves(log):
    """How many times the game moved its period in one run, and when (seconds after opening)."""
    try:
        with open(log) as f:
            text = f.read()
    except FileNotFoundError:
        return 'no log'
    if os.environ.get('SIDE_DEBUG'):
        print(text, end='', file=sys.stderr)
    lines = [line.split() for line in text.splitlines() if line.startswith('moved')]
    return '0' if not lines else '+'.join(f'1@{int(w[4]) / 1000:.1f}s' for w in lines)


def key_onsets(build, command, cwd, ready, keys):
    rec, pressed = onset.record(build, command, (150, 250), ready, keys, cwd=cwd)
    each = onset.key_latencies(rec, pressed)
    if os.environ.get('SIDE_DEBUG'):
        print(command[-1], ' '.join(f'{v:.1f}' for v in each), file=sys.stderr)
    return each


def tone_gaps(command, cwd, seconds, ends=False):
    """Gaps of 2 ms or more inside the long tone the command plays as it starts (with ends: and
    then ends, as a per-cue player does)."""
    rec = ParecRecorder(onset.RATE)
    wait_until(lambda: rec.samples().size > onset.RATE // 2, 10, 'the recording', poll=dropouts.POLL)
    player = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              start_new_session=True)
    try:
        dropouts.wait_for_tone(rec, player, seconds, ends)
    finally:
        player.kill()
        player.wait()
        rec.stop()
    return dropouts.dropouts(rec.samples(), seconds)[0]


def cell(ms):
    ms = ms[~np.isnan(ms)]
    return f'{onset.pct(ms, 50):.1f} / {onset.pct(ms, 95):.1f}' if ms.size else 'no onsets'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('path')
    parser.add_argument('--plain', type=int, nargs='*', default=[418, 256])
    parser.add_argument('--plain-env', default=[], action='append', metavar='NAME=VALUE',
                        help='set for the plain program only (e.g. PULSE_LATENCY_MSEC=10)')
    parser.add_argument('--game-env', default=[], action='append', metavar='NAME=VALUE',
                        help='set for the game only')
    parser.add_argument('--game-variant', default=[], action='append', metavar='NAME=VALUE',
                        help='one more row of the game, with this set (e.g. PULSE_LATENCY_MSEC= for none)')
    parser.add_argument('--game', help='the game to start (default: BUILD_DIR/hollenby)')
    parser.add_argument('--game-period', type=int,
                        help="the game's period in frames at the plain program's rate (with --game)")
    parser.add_argument('--plain-program', help='the plain program (default: BUILD_DIR/bench/hollenby_plain)')
    parser.add_argument('--no-spawn', action='store_true', help='no row for the per-cue player')
    parser.add_argument('--beside-game', help='a second game, in a row of its own')
    parser.add_argument('--beside-name', default='the game beside', help='the second game\'s row')
    parser.add_argument('--only-game', action='store_true', help='only the game')
    parser.add_argument('--only-plain', action='store_true', help='only the plain program, at the periods given')
    parser.add_argument('--keys', type=int, default=40)
    parser.add_argument('--tones', type=int, default=2)
    parser.add_argument('--seconds', type=float, default=10)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if (args.game is None) != (args.game_period is None):
        parser.error('--game and --game-period go together')
    with tempfile.TemporaryDirectory() as work:
        ours, start = (args.game_period, args.game_period) if args.game_period else game_period(build, work)
        keys_pack, tone_pack = os.path.join(work, 'keys'), os.path.join(work, 'tone')
        onset.write_cue_pack(keys_pack)
        dropouts.write_pack(tone_pack, args.seconds)
        plain = dropouts.absolute_command(args.plain_program) if args.plain_program \
            else [os.path.join(build, 'bench', 'hollenby_plain')]
        spawn = 'paplay' if args.path != 'pipewire' else 'pw-play'
        game = [*(['env', *args.game_env] if args.game_env else []),
                *(dropouts.absolute_command(args.game) if args.game
                  else [os.path.join(build, 'bench', 'hollenby_logged')])]
        logged = args.game is None
        shown = ''.join(f', {setting}' for setting in args.game_env)
        periods = f'{start} frames, then {ours} once late' if start != ours else f'{ours} frames'
        players = [(f'the game ({periods}{shown})', game, game, onset.game_ready, logged)]
        for setting in args.game_variant:
            varied = ['env', setting, *game]
            players.append((f'the game ({periods}{shown}, {setting})', varied, varied, onset.game_ready, logged))
        if args.beside_game:
            beside = dropouts.absolute_command(args.beside_game)
            players.append((args.beside_name, beside, beside, onset.game_ready, False))
        games = len(players)
        env = ['env', *args.plain_env] if args.plain_env else []
        shown = ''.join(f', {setting}' for setting in args.plain_env)
        for frames in dict.fromkeys(([] if args.only_plain else [ours]) + args.plain):
            players.append((f'plain SDL, {frames} frames{shown}', [*env, *plain, str(frames), '2.wav'],
                            [*env, *plain, str(frames), '1.wav', 'welcome.wav'], onset.alt_ready, False))
        if args.only_game:
            players = players[:games]
        elif args.only_plain:
            players = players[games:]
        elif not args.no_spawn:
            players.append((f'{spawn} per cue', [os.path.join(build, 'bench', 'hollenby_alt'), 'spawn', spawn,
                                             '2.wav'], [spawn, 'welcome.wav'], onset.alt_ready, False))
        print(f'{args.path}: the game\'s period is {ours} frames')
        print('| Program | Key to onset, median / p95, idle | with 4 busy cores | Gaps in '
              f'{args.tones} x {args.seconds:.0f} s, idle / busy | Load average, idle / busy | '
              'Moves, keys; tones, idle / busy |')
        print('|---|---|---|---|---|---|')
        for row, (name, keys_command, tone_command, ready, logs_periods) in enumerate(players):
            results, loads, moved = [], [], []
            for busy in (False, True):
                logs = [os.path.join(work, f'periods-{row}-{busy}-{run}.log') if logs_periods else None
                        for run in range(1 + args.tones)]
                stress = subprocess.Popen(BUSY, stdout=subprocess.DEVNULL) if busy else None
                try:
                    latencies = key_onsets(build, with_period_log(keys_command, logs[0]), keys_pack, ready,
                                           args.keys)
                    gaps = [tone_gaps(with_period_log(tone_command, log), tone_pack, args.seconds,
                                      tone_command[0] == spawn)
                            for log in logs[1:]] if tone_command else []
                    loads.append(os.getloadavg()[0])
                finally:
                    if stress:
                        stress.terminate()
                        stress.wait()
                results.append((latencies, gaps))
                if row < games:
                    moved.append(f'{moves(logs[0])}; ' + '+'.join(moves(log) for log in logs[1:])
                                 if logs_periods else 'no log')
            (idle, idle_gaps), (busy, busy_gaps) = results
            gaps = ' / '.join('+'.join(str(g) for g in each) for each in (idle_gaps, busy_gaps)) \
                if tone_command else ''
            print(f'| {name} | {cell(idle)} ms | {cell(busy)} ms | {gaps} | {loads[0]:.1f} / {loads[1]:.1f} | '
                  f'{" / ".join(moved)} |', flush=True)


if __name__ == '__main__':
    sys.exit(main())
