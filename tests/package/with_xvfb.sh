#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server on a free display, stopped afterwards.
#   with_xvfb.sh COMMAND [ARG...]
set -euo pipefail
scratch=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ] && kill -0 "$xvfb" 2>/dev/null; then kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# -displayfd picks a free display and writes its number once the server accepts clients.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "FAIL: Xvfb did not start"; cat "$scratch/log"; exit 1; }
DISPLAY=":$(cat "$scratch/display")" "$@"
