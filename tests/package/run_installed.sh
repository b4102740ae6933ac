#!/usr/bin/env bash
# Runs an installed launcher as a player would start it, with SDL's disk audio driver, and checks
# that the game starts in the expected pack: it plays that pack's welcome, then opens the first
# game ("selected", "one") and sits idle. Then it must end with status 0 when asked to quit:
#   QUIT=TERM (the default) or INT: that signal, which SDL turns into a quit request that the game
#     handles as Escape. With SDL's dummy video driver no key can be typed, so this stands in for
#     the Escape key.
#   QUIT=Escape: the Escape key itself, typed with xdotool into the game's window on the X server
#     in DISPLAY (the caller passes SDL_VIDEODRIVER=x11).
#   run_installed.sh LAUNCHER PACK_DIR [VAR=value...]   (the locale, and any driver override)
set -euo pipefail
here=$(dirname "$0")
launcher=$1 pack=$2
shift 2
quit=${QUIT:-TERM}

scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$scratch/stderr" 2>/dev/null; exit 1; }

# Only the locale the case asks for; SDL_DISKAUDIODELAY=1 plays about ten times faster than real
# time. Job control on, as in a terminal: a script's background job would otherwise start with
# SIGINT ignored, and SDL leaves an ignored signal alone.
set -m
# Off any session bus, where tests running side by side would find each other's games.
env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-session-bus" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/out.raw" \
  SDL_DISKAUDIODELAY=1 "$@" "$launcher" 2>"$scratch/stderr" &
pid=$!   # the launcher execs the game, so this is the game's process
set +m

cues=("$pack/welcome.wav" "$pack/selected.wav" "$pack/1.wav")
verdict=1
for _ in $(seq 600); do   # at most 60 s, many times what the longest welcome (the German) takes
  if [ -s "$scratch/out.raw" ]; then
    verdict=0
    python3 "$here/played.py" "$scratch/out.raw" "${cues[@]}" >"$scratch/verdict" || verdict=$?
    [ "$verdict" -eq 1 ] || break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the game ended before it had played its start-up cues"
  sleep 0.1
done
cat "$scratch/verdict" 2>/dev/null || true
[ "$verdict" -eq 0 ] || fail "the start-up cues of $pack were not played"

case $quit in
  TERM | INT) kill -"$quit" "$pid" ;;
  Escape)
    window=$(timeout 10 xdotool search --sync --pid "$pid" --name '^Hollenby$' | head -n 1) ||
      fail "no window titled Hollenby"
    xdotool windowfocus --sync "$window"
    xdotool key Escape
    ;;
  *) fail "QUIT=$quit: TERM, INT or Escape" ;;
esac
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end within 10 s of $quit"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "ok: $launcher played $pack's welcome, reached the first game and ended on $quit with status 0"
