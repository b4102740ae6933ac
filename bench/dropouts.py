#!/usr/bin/env python3
"""Dropouts in the game's own output: the game plays a long steady tone as its first cue into a
PulseAudio null sink, the sink's monitor is recorded, and every stretch of 2 ms or more where the
tone fell silent is a dropout a player hears as a crackle. Counted per minute of cue, on an idle
machine and with four cores kept busy (stress-ng --cpu 4), for the Linux game or, under Wine,
the Windows game through a chosen SDL driver. Everything runs on an X server and a sound server
of its own; the sound server runs as a desktop's does, with real-time priority (--no-rt for none).

usage: dropouts.py [--game CMD] [--driver NAME] [--runs N] [--seconds S] [--no-rt] [--label TEXT]
                   [--only idle|busy]
  --game CMD     the program to start (default: build/hollenby); e.g. "wine build-win32/hollenby.exe"
                 (Wine's prefix from the environment: scripts/wine-session.sh sets it up)
  --driver NAME  SDL_AUDIODRIVER for it (default pulseaudio; wasapi or directsound under Wine)
Prints one Markdown table row per load: idle, four busy cores. Each dropout count also notes the
phase jumps: steps in the tone where it sounded on, a piece played twice or left out.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'e2e'))
from hollenby_e2e import packs  # noqa: E402
from hollenby_e2e.recorder import ParecRecorder  # noqa: E402
from hollenby_e2e.waiting import wait_until  # noqa: E402

RATE = 22050
HZ = 1000.0
PEAK = 0.35 * 32767
QUIET = 0.1 * PEAK          # quieter than this is silence
GAP = round(0.002 * RATE)   # this much silence inside the tone is a dropout
JUMP_WINDOW = 110            # 5 ms: the tone's phase is read over this many samples


def write_pack(folder, seconds):
    """welcome.wav the steady tone; every other cue a short silence, so the tone is all that sounds."""
    tone = (PEAK * np.sin(2 * np.pi * HZ * np.arange(int(seconds * RATE)) / RATE)).astype('<i2')
    quiet = np.zeros(RATE // 20, dtype='<i2')
    packs.write_pack(Path(folder), lambda name: tone if name == 'welcome.wav' else quiet, RATE)


def absolute_command(text):
    """The command line as a list, every path in it made absolute: the programs start inside a
    pack's folder."""
    return [os.path.abspath(a) if os.path.exists(a) else a for a in shlex.split(text)]


# Each look reads the whole recording so far: looking seldom keeps the measured game unloaded.
POLL = 0.02
ENOUGH = 0.9  # of the tone's length: a recording that sounded less holds no figure


def wait_for_tone(rec, player, seconds, ends=False):
    """Waits, bounded, until the recording holds a tone of nearly the given length followed by half
    a second of silence; fails when the player ends first, or with ends (a player that ends after
    the tone, as paplay does) when it fails, with what it said on standard error (player: a Popen
    with stderr=PIPE)."""
    def over():
        x = rec.samples()
        loud = np.flatnonzero(np.abs(x.astype(np.int32)) >= QUIET)
        return loud.size and x.size - loud[-1] > RATE // 2 and loud[-1] - loud[0] > seconds * RATE * ENOUGH

    def failed():
        return player.poll() is not None and (not ends or player.returncode != 0)
    wait_until(lambda: over() or failed(), seconds + 60, 'the tone to end', poll=POLL)
    if not over():
        raise RuntimeError(f'{player.args[0]} ended early: {player.stderr.read().decode(errors="replace")}')


class Servers:
    """Xvfb and PulseAudio (null sink "cap", 48 kHz) in a private runtime folder."""

    def __init__(self, work, realtime):
        self.env = dict(os.environ)
        runtime = os.path.join(work, 'run')
        os.mkdir(runtime, 0o700)
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=work, PULSE_SERVER=f'unix:{runtime}/pulse/native')
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp'], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.env['DISPLAY'] = ':' + pipe.readline().strip()
        rt = 'yes' if realtime else 'no'
        self.pulse = subprocess.Popen(
            ['pulseaudio', '-n', '--daemonize=no', '--use-pid-file=no', '--exit-idle-time=-1',
             '--disallow-exit', f'--realtime={rt}', f'--high-priority={rt}', '--no-cpu-limit',
             '--load=module-null-sink sink_name=cap rate=48000',
             '--load=module-native-protocol-unix auth-anonymous=1',
             f'--log-target=file:{work}/pulseaudio.log'], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(['pactl', 'info'], env=self.env, capture_output=True).returncode == 0,
                   20, 'the sound server', poll=POLL)

    def stop(self):
        for p in (self.pulse, self.xvfb):
            p.terminate()
            p.wait(timeout=10)


def dropouts(x, seconds):
    """(dropouts, silent ms, seconds of tone, jumps) from the tone's first loud sample to its last.
    A jump is a step in the tone's phase where it sounded on without a break: a piece played
    twice or left out (a dropout, where the sound server keeps time, leaves the phase alone).
    Fails when less than ENOUGH of a tone of the given length sounded: no tone is no result."""
    loud = np.flatnonzero(np.abs(x.astype(np.int32)) >= QUIET)
    holes = np.diff(loud) - 1
    holes = holes[holes >= GAP]
    sounded = (loud[-1] - loud[0] + 1 - holes.sum()) / RATE if loud.size else 0.0
    if sounded < ENOUGH * seconds:
        raise RuntimeError(f'the recording holds {sounded:.2f} s of tone where {seconds:g} s were played')
    tone = x[loud[0]:loud[-1] + 1].astype(float)
    size = JUMP_WINDOW
    count = tone.size // size
    windows = tone[:count * size].reshape(count, size)
    phase = np.angle((windows * np.exp(-2j * np.pi * HZ * np.arange(count * size) / RATE)
                      .reshape(count, size)).sum(axis=1))
    whole = np.abs(windows).max(axis=1) >= QUIET  # no break inside
    steady = np.array([np.max(np.diff(np.flatnonzero(np.abs(w) >= QUIET), prepend=0, append=size)) < GAP / 2
                       for w in windows])
    step = np.abs(np.angle(np.exp(1j * np.diff(phase))))
    jumps = int(np.sum((step > 0.5) & steady[1:] & steady[:-1] & whole[1:] & whole[:-1]))
    return int(holes.size), float(holes.sum() * 1000 / RATE), (loud[-1] - loud[0]) / RATE, jumps


def one_run(args, servers, pack):
    env = dict(servers.env, SDL_AUDIODRIVER=args.driver)
    rec = ParecRecorder(RATE, env)
    wait_until(lambda: rec.samples().size > RATE // 2, 10, 'the recording', poll=POLL)
    game = subprocess.Popen(shlex.split(args.game), cwd=pack, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        wait_for_tone(rec, game, args.seconds)
    finally:
        game.kill()
        game.wait()
        rec.stop()
    return dropouts(rec.samples(), args.seconds)


def measure(args, servers, pack, load):
    stress = subprocess.Popen(['stress-ng', '--cpu', '4', '--quiet'],
                              stdout=subprocess.DEVNULL) if load else None
    try:
        results = [one_run(args, servers, pack) for _ in range(args.runs)]
    finally:
        if stress:
            stress.terminate()
            stress.wait()
    count = sum(r[0] for r in results)
    silent = sum(r[1] for r in results)
    minutes = sum(r[2] for r in results) / 60
    per_run = ' '.join(str(r[0]) for r in results)
    jumps = sum(r[3] for r in results)
    where = 'four busy cores' if load else 'idle'
    print(f'| Dropouts of 2 ms or more: {args.label}, {where} | {minutes:.1f} min of cue '
          f'| {count / minutes:.1f} /min | | | {max(r[0] for r in results)} in one run '
          f'| (runs: {per_run}; {silent:.0f} ms silent in all; {jumps} phase jumps; '
          f'load {os.getloadavg()[0]:.1f}) | |',
          flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--game', default='build/hollenby')
    parser.add_argument('--driver', default='pulseaudio')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--seconds', type=float, default=20)
    parser.add_argument('--no-rt', action='store_true')
    parser.add_argument('--label', default=None)
    parser.add_argument('--only', choices=('idle', 'busy'))
    args = parser.parse_args()
    first = shlex.split(args.game)
    args.game = shlex.join(absolute_command(args.game))
    args.label = args.label or f'{os.path.basename(first[-1])} via {args.driver}'
    with tempfile.TemporaryDirectory() as work:
        pack = os.path.join(work, 'cues')
        write_pack(pack, args.seconds)
        servers = Servers(work, realtime=not args.no_rt)
        try:
            for load in (False, True):
                if args.only and (args.only == 'busy') != load:
                    continue
                measure(args, servers, pack, load)
        finally:
            servers.stop()


if __name__ == '__main__':
    sys.exit(main())
