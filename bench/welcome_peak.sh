#!/usr/bin/env bash
# The game's peak resident memory (VmHWM) at the welcome: GAME started STARTS times in a folder
# of its cues, read SECONDS after each start, then ended. Run it beside a sound server
# (bench/with_sound_server.py PATH -- ...) with DISPLAY set. With SMAPS_DIR set, each start's
# /proc/PID/smaps and smaps_rollup are kept there, for what holds the pages.
#
# usage: welcome_peak.sh GAME CUES [STARTS] [SECONDS]
set -euo pipefail
game=$(realpath "$1")
cues=$2
starts=${3:-5}
seconds=${4:-4}
cd "$cues"
for i in $(seq "$starts"); do
  "$game" >/dev/null 2>&1 &
  pid=$!
  sleep "$seconds"  # the measure is the peak this long after the start, whatever happened by then
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "start $i: the game ended before the reading" >&2
    exit 1
  fi
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  if [ -n "${SMAPS_DIR:-}" ]; then
    cat "/proc/$pid/smaps" >"$SMAPS_DIR/smaps.$i"
    cat "/proc/$pid/smaps_rollup" >"$SMAPS_DIR/smaps_rollup.$i"
  fi
  kill "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v i="$i" -v h="$hwm" -v r="$rss" -v t="$threads" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
    'BEGIN { printf "start %d: VmHWM %.2f MB, VmRSS %.2f MB, %d threads (load %s)\n", i, h / 1024, r / 1024, t, l }'
done
