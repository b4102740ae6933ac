#!/usr/bin/env python3
"""Key to onset at the sound server: keys go through the X server (XTest) to a player, and the
PulseAudio null sink's monitor is recorded; each key's latency is the time from the key to its
cue's first loud sample in the recording. Runs the game itself and the alternatives (paplay per
cue, pw-play per cue, SDL_mixer at its documented chunk sizes) the same way, and prints table rows with each one's
ratio to the game's. Needs DISPLAY and the sound server of scripts/bench.sh, run in a folder the
game's cue names can be written to.

usage: onset.py BUILD_DIR
       onset.py BUILD_DIR --speech PACK_DIR...
  ONSET_ONLY=a,b    runs only the players whose name holds one of the texts (e.g. "game,paplay")
  ONSET_DEBUG=1     prints every latency and gap on standard error

With --speech the game plays each spoken pack as built (its own folder): Up and Down step
through 1 to 10 and back, so that every number cue is heard, and each key is timed to the first
audible sample of its cue at the sound server (SPEECH_THRESHOLD), a row per number cue, and to
the first non-zero one. (The first non-zero sample is the file's start only when the cue does
not open with digital silence.)
"""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / 'tests' / 'e2e'))
from hollenby_e2e import packs  # noqa: E402
from hollenby_e2e.recorder import ParecRecorder  # noqa: E402
from hollenby_e2e.waiting import wait_until  # noqa: E402

RATE = 22050
THRESHOLD = 2000          # a tone cue is at 16,000; silence is 0
QUIET_BEFORE = 0.010      # an onset follows at least this much silence
PRESSES = 120
CUE_SECONDS = 0.06
SPEECH_THRESHOLD = 328    # -40 dBFS: the first audible sample of a spoken cue
FIRST_SAMPLE = 1          # any sound at all (the file's start, unless it opens with zeros)
STEPS = 'U' * 9 + 'D' * 9  # from 1 up to 10 and down again: every number in turn
SPEECH_PRESSES = 11 * len(STEPS)  # 22 keys for each of 2 to 9, 11 for 1 and 10


def write_cue_pack(folder):
    """Every name the game plays, as a short tone that is loud from its first sample."""
    tone = (16000 * np.cos(2 * np.pi * 1000 * np.arange(int(CUE_SECONDS * RATE)) / RATE)).astype('<i2')
    packs.write_pack(Path(folder), lambda _name: tone, RATE)


def onsets(x, threshold=THRESHOLD):
    loud = np.abs(x.astype(np.int32)) >= threshold
    idx = np.flatnonzero(loud)
    if idx.size == 0:
        return idx
    gaps = np.diff(idx, prepend=-10**9)
    return idx[gaps > QUIET_BEFORE * RATE]


# Each look reads the whole recording so far: looking seldom keeps the measured game unloaded.
POLL = 0.05


def silent_for(rec, seconds, threshold=THRESHOLD):
    x = rec.samples()
    n = int(seconds * RATE)
    return x.size > n and np.all(np.abs(x[-n:].astype(np.int32)) < threshold)


def record(build, command, gap_ms, ready, presses=PRESSES, steps='UD', cwd=None):
    """Runs the player, presses the keys; returns the recording and when each key was sent."""
    rec = ParecRecorder(RATE)
    # parec's first data may come a second or more after it starts, and what the sink played before
    # never reaches it: a player that starts at once could play its start-up of short cues unheard.
    wait_until(rec.calibrated, 10, 'the recording to start', give_up=rec.ended, poll=POLL)
    # A session of its own, so that players it spawned and that hang on are ended with it.
    player = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              cwd=cwd, start_new_session=True)
    try:
        ready(player, rec)
        keys = subprocess.run([os.path.join(build, 'bench', 'bench_keys'), str(presses),
                               str(gap_ms[0]), str(gap_ms[1]), steps],
                              capture_output=True, text=True, timeout=presses * gap_ms[1] / 1000 + 30)
        if keys.returncode != 0:
            raise RuntimeError('bench_keys: ' + keys.stderr.strip())
        pressed = [int(line) for line in keys.stdout.split()]
        time.sleep(1.5)  # the last cue sounds
    finally:
        player.terminate()
        try:
            player.wait(timeout=5)
        except subprocess.TimeoutExpired:
            player.kill()
        try:
            os.killpg(player.pid, signal.SIGKILL)  # pw-play 0.3.65 may not end after a short file
        except ProcessLookupError:
            pass
        rec.stop()
    return rec, pressed


def key_latencies(rec, pressed, threshold=THRESHOLD):
    """Per key, ms from the key to the first onset at the threshold before the next key (NaN:
    none)."""
    edge_ns = rec.sample_times(onsets(rec.samples(), threshold)) * 1e9  # as bench_keys tells the keys
    out, e = [], 0
    for i, p in enumerate(pressed):
        limit = pressed[i + 1] if i + 1 < len(pressed) else p + 2e9
        while e < len(edge_ns) and edge_ns[e] < p:
            e += 1
        if e < len(edge_ns) and edge_ns[e] < limit:
            out.append((edge_ns[e] - p) / 1e6)
            e += 1
        else:
            out.append(np.nan)
    return np.array(out)


def measure(build, name, command, gap_ms, ready):
    rec, pressed = record(build, command, gap_ms, ready)
    each = key_latencies(rec, pressed)
    latencies, missed = each[~np.isnan(each)], int(np.isnan(each).sum())
    edges = onsets(rec.samples())
    if os.environ.get('ONSET_DEBUG'):
        print(name, 'latencies', ' '.join(f'{v:.0f}' for v in latencies), file=sys.stderr)
        print(name, 'press gaps', ' '.join(f'{(b - a) / 1e6:.0f}' for a, b in zip(pressed, pressed[1:]))[:400], file=sys.stderr)
        print(name, 'edges', len(edges), 'chunks', len(rec.arrivals), 'drift ms', rec.drift_ms(), file=sys.stderr)
    if missed:
        print(f'onset: {name}: {missed} of {len(pressed)} keys found no onset before the next key',
              file=sys.stderr)
    return np.array(latencies), missed


def game_ready(player, rec):
    # The game plays its welcome, "selected" and "1" and then waits for keys.
    wait_until(lambda: onsets(rec.samples()).size >= 1 and silent_for(rec, 0.5), 20, 'the game to start',
               poll=POLL)
    time.sleep(0.3)


def alt_ready(player, rec):
    line = player.stdout.readline().strip()
    if line != 'ready':
        raise RuntimeError('the alternative player did not start: ' + player.stderr.read())
    # Past a fresh stream's slow second period on SDL's pulseaudio driver (BENCHMARKS.md, "Decisions
    # the figures support": the stall bounds).
    time.sleep(2.5)


def pct(a, q):
    return float(np.percentile(a, q, method='inverted_cdf'))


def speech_ready(player, rec):
    # The start-up chain (welcome, "selected", "1") is over once the game has been silent for
    # longer than any pause inside a spoken cue (under 0.4 s in the built packs).
    wait_until(lambda: onsets(rec.samples(), SPEECH_THRESHOLD).size >= 1
               and silent_for(rec, 0.8, SPEECH_THRESHOLD), 60, 'the game to start', poll=POLL)


def number_selected(press):
    """The number press (0, 1, ...) selects, STEPS being pressed from 1."""
    k = press % len(STEPS)
    return k + 2 if k < 9 else 18 - k


def row(figure, ms, goal='', verdict=''):
    ms = ms[~np.isnan(ms)]
    if ms.size == 0:
        return f'| {figure} | 0 | | | | | {goal} | no onsets |'
    return (f'| {figure} | {ms.size} | {pct(ms, 50):.1f} ms | {pct(ms, 95):.1f} ms | '
            f'{pct(ms, 99):.1f} ms | {float(ms.max()):.1f} ms | {goal} | {verdict} |')


def speech(build, packs):
    """Key to the spoken number, per number cue, for each pack as built."""
    game = os.path.join(build, 'hollenby')
    for pack in packs:
        pack = os.path.abspath(pack)
        lang = os.path.basename(pack.rstrip('/'))
        longest = max(os.path.getsize(os.path.join(pack, f'{n}.wav')) for n in range(1, 11)) / 2 / RATE
        gap = int(1000 * longest) + 150  # the cue before has ended, and been quiet a while
        rec, pressed = record(build, [game], (gap, gap + 100), speech_ready, SPEECH_PRESSES,
                              STEPS, cwd=pack)
        first = key_latencies(rec, pressed, FIRST_SAMPLE)
        audible = key_latencies(rec, pressed, SPEECH_THRESHOLD)
        number = np.array([number_selected(i) for i in range(len(pressed))])
        worst = 0.0
        for n in range(1, 11):
            heard = audible[number == n]
            p95 = pct(heard, 95) if np.all(~np.isnan(heard)) else np.inf
            worst = max(worst, p95)
            print(row(f'Key to first audible speech (-40 dBFS), "{n}.wav" ({lang})', heard,
                      'p95 <= 20 ms', 'met' if p95 <= 20 else '**missed**'), flush=True)
        print(row(f'Key to first audible speech, every number cue ({lang})', audible,
                  'p95 <= 20 ms for every number', 'met' if worst <= 20 else '**missed**'))
        print(row(f'  key to the first non-zero sample, every number cue ({lang})', first,
                  '(the same keys; the difference is the inaudible start of each cue)'), flush=True)
        if os.environ.get('ONSET_DEBUG'):
            print(lang, 'audible', ' '.join(f'{v:.0f}' for v in audible), file=sys.stderr)


def main():
    build = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == '--speech':
        speech(build, sys.argv[3:])
        return
    folder = os.path.join(os.getcwd(), 'onset_cues')
    write_cue_pack(folder)
    os.chdir(folder)
    alt = os.path.join(build, 'bench', 'hollenby_alt')
    candidates = [
        ('the game (hollenby)', [os.path.join(build, 'hollenby')], (150, 250), game_ready),
        ('paplay spawned per cue', [alt, 'spawn', 'paplay', '2.wav'], (700, 800), alt_ready),
        ('pw-play spawned per cue', [alt, 'spawn', 'pw-play', '2.wav'], (700, 800), alt_ready),
    ] + [(f'SDL_mixer Mix_PlayChannel, chunk {c}', [alt, 'mixer', str(c), '2.wav'], gaps, alt_ready)
         for c, gaps in ((1024, (250, 350)), (2048, (350, 450)), (4096, (600, 700)))]
    only = [text for text in os.environ.get('ONSET_ONLY', '').split(',') if text]
    if only:
        candidates = [c for c in candidates if any(text in c[0] for text in only)]
    ours = None
    for name, command, gaps, ready in candidates:
        lat, missed = measure(build, name, command, gaps, ready)
        if lat.size == 0:
            print(f'| Key to onset at the sound server: {name} | 0 | | | | | | no onsets |')
            continue
        med, p95, p99, mx = pct(lat, 50), pct(lat, 95), pct(lat, 99), float(lat.max())
        if ours is None:
            ours = (med, p95)
            goal, verdict = 'p95 <= 20 ms', ('met' if p95 <= 20 and missed == 0 else '**missed**')
        else:
            goal, verdict = f'(x {med / ours[0]:.1f} median, x {p95 / ours[1]:.1f} p95 of the game\'s)', ''
        print(f'| Key to onset at the sound server: {name} | {lat.size} | {med:.1f} ms | {p95:.1f} ms '
              f'| {p99:.1f} ms | {mx:.1f} ms | {goal} | {verdict} |', flush=True)


if __name__ == '__main__':
    main()
