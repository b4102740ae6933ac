#!/usr/bin/env bash
# Measures how quickly the game answers a key, what its waits cost and how much memory it holds,
# next to the alternatives, on a private X server and, one after the other in the same run, on
# each way to a sound server: PulseAudio, PipeWire through SDL's pipewire driver, and PipeWire
# through pipewire-pulse (SDL's pulseaudio driver). Each has a null sink as the end-to-end tests
# set it up; one Markdown table per server goes to stdout.
#   scripts/bench.sh              every section on PulseAudio, keys cpu-wait periods onset side on
#                                 PipeWire (the longest run by far)
#   scripts/bench.sh keys onset   only the named sections, on every server
#   BENCH_PATHS=pipewire scripts/bench.sh ...   only the named ways (pulseaudio pipewire pipewire-pulse)
# Sections: keys wait-end handler memory cpu-wait cpu-poll periods onset speech dropouts side
#   (side: the game beside a plain SDL program and the per-cue player, idle and with four busy
#   cores, key to onset and gaps in long tones: bench/side_by_side.py, a table of its own)
#   dropouts-wine (not in the default set: builds the Windows game and plays it under Wine)
#   side-wine (not in the default set: the Windows game beside the plain SDL program built for
#   Windows, both under Wine, for each Windows driver a table of its own; Wine talks PulseAudio,
#   so BENCH_PATHS=pulseaudio scripts/bench.sh side-wine)
# (speech: key to the spoken number, per number cue, for every pack in build/packs/, or for the
# pack folders listed in SPEECH_PACKS)
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD

# The sections on one server, run by bench/with_sound_server.py with that server's environment.
if [ "${1:-}" = "--on" ]; then
  path=$2
  shift 2
  cd "$here"  # the folder of cues the run set up
  figures=$(mktemp)
  trap 'rm -f "$figures"' EXIT
  echo "### $path"
  echo
  case "$path" in
    pulseaudio) echo "- $(pulseaudio --version), SDL_AUDIODRIVER=$SDL_AUDIODRIVER" ;;
    *) echo "- PipeWire $(pipewire --version | sed -n 's/.*libpipewire \([0-9.]*\).*/\1/p' | head -1), $(pactl info | grep -m1 '^Server Name'), SDL_AUDIODRIVER=$SDL_AUDIODRIVER" ;;
  esac
  echo "- Sink: $(pactl list short sinks | awk '$2 == "cap" {print $4, $5, $6}')"
  echo
  table=() side= side_wine=
  for s in "$@"; do
    case "$s" in
      side) side=1 ;;
      side-wine) side_wine=1 ;;
      *) table+=("$s") ;;
    esac
  done
  if [ ${#table[@]} -gt 0 ]; then
    echo "| Figure | Samples | Median | p95 | p99 | Max | Goal | Verdict |"
    echo "|---|---|---|---|---|---|---|---|"
  fi
  for s in "${table[@]}"; do
    echo "| *load average before the $s section: $(cut -d' ' -f1-3 /proc/loadavg)* | | | | | | | |"
    case "$s" in
      onset)
        players="game,paplay,SDL_mixer"
        [ "$path" = pulseaudio ] || players="game,paplay,pw-play"
        ONSET_ONLY=$players /usr/bin/python3 "$root/bench/onset.py" "$root/build" ;;
      cpu-wait) /usr/bin/python3 "$root/bench/gaps.py" "$root/build/bench/hollenby_bench" cpu-wait ;;
      # The comparison with the sink recorded, as the wait is.
      cpu-poll) /usr/bin/python3 "$root/bench/gaps.py" --record-only "$root/build/bench/hollenby_bench" cpu-poll ;;
      # Then the floor under the wait, with the sink recorded as it is while the wait's gaps are
      # counted (a capture of the sink costs a PipeWire client more).
      periods)
        "$root/build/bench/hollenby_bench" periods
        /usr/bin/python3 "$root/bench/gaps.py" --record-only "$root/build/bench/hollenby_bench" floor ;;
      speech)
        packs=("$root"/build/packs/*/)
        [ -z "${SPEECH_PACKS:-}" ] || read -r -a packs <<<"$SPEECH_PACKS"
        /usr/bin/python3 "$root/bench/onset.py" "$root/build" --speech "${packs[@]}" ;;
      # On servers of its own (a real-time sound server, as a desktop's), idle and loaded.
      dropouts) /usr/bin/python3 "$root/bench/dropouts.py" --game "$root/build/hollenby" --label "the game via pulseaudio" ;;
      dropouts-wine)
        for driver in wasapi directsound; do
          /usr/bin/python3 "$root/bench/dropouts.py" --game "wine $root/build-win32/hollenby.exe" \
            --driver "$driver" --label "the Windows game under Wine via $driver"
        done ;;
      *) "$root/build/bench/hollenby_bench" "$s" ;;
    esac
  done | tee "$figures"
  # Waiting against the bare device at the game's own period, on this server: opened as the game
  # opens it (with the game's server buffer, where it asks for one), the sink recorded as in the wait.
  waited=$(awk -F'|' '/less the sampler, over 3 x 10 s cues \(waited/ {print $4+0}' "$figures")
  windows=$(awk -F'|' '/50 ms windows \(waited/ {print $4+0}' "$figures")
  as_game=$(awk -F'|' "/the game's period (and its .* server buffer|as the game starts SDL's audio)\\): CPU/ {print \$4+0}" "$figures")
  ratio() {  # figure, its value, the bare device's, what the bare device is
    [ -n "$2" ] && [ -n "$3" ] || return 0
    awk -v w="$2" -v b="$3" -v f="$1" -v d="$4" 'BEGIN {
      r = w / b
      printf "| Waiting (%s) against the bare device at the game'"'"'s period, %s | | x %.2f | | | | <= x 1.1 | %s |\n", f, d, r, (r <= 1.1 ? "met" : "**missed**") }'
  }
  ratio "3 x 10 s, less the sampler" "$waited" "$as_game" "opened as the game opens it"
  ratio "50 ms windows, median" "$windows" "$as_game" "opened as the game opens it"
  echo
  # The game beside a plain SDL program at its own period, at 192 frames at 22,050 Hz (418 at the
  # servers' 48 kHz) and at 256, and beside the per-cue player: a table of its own.
  # On SDL's pulseaudio driver the game also without its server buffer (an empty setting is the
  # player's, and libpulse reads it as none).
  if [ -n "$side" ]; then
    variant=()
    [ "$path" = pipewire ] || variant=(--game-variant PULSE_LATENCY_MSEC=)
    /usr/bin/python3 "$root/bench/side_by_side.py" "$root/build" "$path" --plain 418 256 "${variant[@]}"
    echo
  fi
  # The same under Wine, for each of SDL's Windows drivers. The game's period in frames at the
  # plain program's 48 kHz: WASAPI takes the device's own whatever is asked, DirectSound the
  # game's longer one (sound_device/device_format.h); 418 frames is 192 at 22,050 Hz.
  if [ -n "$side_wine" ]; then
    for driver in wasapi:557 directsound:1115; do
      echo "#### Windows under Wine, ${driver%:*}"
      echo
      echo "- $(wine --version), SDL_AUDIODRIVER=${driver%:*}"
      echo
      /usr/bin/python3 "$root/bench/side_by_side.py" "$root/build" "$path" --no-spawn \
        --game "wine $root/build-win32/hollenby.exe" --game-period "${driver#*:}" \
        --plain-program "wine $root/build-win32/bench/hollenby_plain.exe" --plain 418 \
        --game-env "SDL_AUDIODRIVER=${driver%:*}" --plain-env "SDL_AUDIODRIVER=${driver%:*}" \
        --game-env SDL_VIDEODRIVER=windows --plain-env SDL_VIDEODRIVER=windows
      echo
    done
  fi
  exit 0
fi

# What only the benchmarks need: XTest to press keys, SDL_mixer for a comparison, stress-ng to
# keep cores busy while dropouts are counted.
scripts/setup.sh  # PipeWire, WirePlumber and pipewire-pulse (pw-play) come with the test packages
bench_packages=(libxtst-dev libsdl2-mixer-dev stress-ng)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    { "${sudo[@]}" apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLLENBY_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

sections=("$@")
read -r -a paths <<<"${BENCH_PATHS:-pulseaudio pipewire pipewire-pulse}"
# The Windows game (and the plain SDL program built for Windows) under Wine: built (installing
# what it needs) and its prefix booted before any server of the benchmarks starts.
if [[ " ${sections[*]} " == *" dropouts-wine "* || " ${sections[*]} " == *" side-wine "* ]]; then
  scripts/build-windows.sh >/dev/null
  source scripts/wine-session.sh
  wine_session_start build-win32 >/dev/null
fi

# A private X server on a free display; each sound server is started for its turn.
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  declare -F wine_session_stop >/dev/null && wine_session_stop
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP  # through the EXIT trap, so no server is left behind
# A display number of its own, well clear of the low numbers other X servers on the machine pick.
for _ in $(seq 50); do
  n=$((200 + RANDOM % 800))
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb :$n -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
xvfb_pid=$!
export DISPLAY=:$n
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
export SDL_VIDEODRIVER=x11

# The benchmarks play their own tone cues and the game's pack, by bare name, from here.
mkdir "$work/cues"
cp build/cues/*.wav "$work/cues/"
cd "$work/cues"

echo "## Machine"
echo
echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC'), \`scripts/bench.sh ${*:-}\` at commit $(git -C "$root" rev-parse --short HEAD)"
echo "- CPU: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
echo "- Kernel: $(uname -sr)"
echo "- SDL $(sdl2-config --version), SDL_mixer $(dpkg-query -W -f='${Version}' libsdl2-mixer-dev 2>/dev/null), Xvfb $(dpkg-query -W -f='${Version}' xvfb)"
echo "- Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## Figures, one table per sound server"
echo
for path in "${paths[@]}"; do
  on=("${sections[@]}")
  if [ ${#on[@]} -eq 0 ]; then
    on=(keys cpu-wait periods onset side)
    [ "$path" = pulseaudio ] && on=(keys wait-end handler memory cpu-wait cpu-poll periods onset speech dropouts side)
  fi
  /usr/bin/python3 "$root/bench/with_sound_server.py" "$path" -- "$root/scripts/bench.sh" --on "$path" "${on[@]}"
done
