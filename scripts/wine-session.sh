# Sourced, not run: a private Wine session for the Windows tests, on an X server of its own.
#   wine_session_start BUILD_DIR   32-bit prefix in BUILD_DIR/wine-prefix (booted once and kept),
#                                  Xvfb on a free display, one wineserver kept running so that
#                                  each program starts in about a second
# Each Windows window is an X window of its own, as the Linux game's is, so the same checks find
# it (Wine's virtual desktop would put them all inside one). Without a window manager Wine waits
# about 2 s for each window to be withdrawn when it closes.
#   wine_session_stop              ends the wineserver and the X server started here
# Exports WINEPREFIX, WINEARCH, WINEDEBUG and DISPLAY for whatever runs in between.

wine_session_start() {
  local build
  build="$(realpath -m "$1")"
  export WINEARCH=win32 WINEPREFIX="$build/wine-prefix" WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"  # no Mono or Gecko prompts

  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  WINE_SESSION_XVFB=$!
  local display
  read -r -t 20 display <"$fifo" || { echo "wine-session: Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$display"

  local start=$SECONDS
  if [ ! -f "$WINEPREFIX/.booted" ]; then
    rm -rf "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || { echo "wine-session: wineboot failed" >&2; return 1; }
    wineserver -w
    touch "$WINEPREFIX/.booted"
    echo "wine-session: prefix booted in $((SECONDS - start)) s" >&2
  fi
  wineserver -p
  wineboot >/dev/null 2>&1  # starts the services once, for every later program to find
}

wine_session_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null
    wait "$WINE_SESSION_XVFB" 2>/dev/null
    WINE_SESSION_XVFB=
  fi
  return 0
}
