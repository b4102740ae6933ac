#!/usr/bin/env bash
# Runs an installed launcher as a player would start it, with SDL's dummy video and disk audio
# drivers, and checks that the game starts in the expected pack: it plays that pack's welcome,
# then opens the first game ("selected", "one") and sits idle. Then a SIGTERM, which SDL turns
# into a quit request that the game handles as Escape, must end it with status 0. No key can be
# typed into the dummy video driver, so that quit request stands in for the Escape key.
#   run_installed.sh LAUNCHER PACK_DIR [VAR=value...]     (the locale variables, if any)
set -euo pipefail
here=$(dirname "$0")
launcher=$1 pack=$2
shift 2

scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Only the locale the case asks for; SDL_DISKAUDIODELAY=1 plays about ten times faster than real time.
env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE "$@" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/out.raw" \
  SDL_DISKAUDIODELAY=1 "$launcher" 2>"$scratch/stderr" &
pid=$!   # the launcher execs the game, so this is the game's process

cues=("$pack/welcome.wav" "$pack/selected.wav" "$pack/1.wav")
verdict=1
for _ in $(seq 600); do   # at most 60 s: the German welcome, the longest, takes under 2 s here
  if [ -s "$scratch/out.raw" ]; then
    verdict=0
    python3 "$here/played.py" "$scratch/out.raw" "${cues[@]}" >"$scratch/verdict" || verdict=$?
    [ "$verdict" -eq 1 ] || break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the game ended before it had played its start-up cues"; cat "$scratch/stderr"; exit 1
  fi
  sleep 0.1
done
cat "$scratch/verdict" 2>/dev/null || true
if [ "$verdict" -ne 0 ]; then
  echo "FAIL: the start-up cues of $pack were not played"; cat "$scratch/stderr"; exit 1
fi

kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the game did not end within 10 s of the quit request"; exit 1
fi
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  echo "FAIL: the game ended with status $status, not 0"; cat "$scratch/stderr"; exit 1
fi
echo "ok: $launcher played $pack's welcome, reached the first game and ended with status 0"
