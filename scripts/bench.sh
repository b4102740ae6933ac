#!/usr/bin/env bash
# Measures how quickly the game answers a key, what its waits cost and how much memory it holds,
# next to the alternatives, on a private X server and PulseAudio null sink; prints the table.
#   scripts/bench.sh              every section (about ten minutes), as Markdown on stdout
#   scripts/bench.sh keys onset   only the named sections
# Sections: keys wait-end handler memory cpu-wait cpu-poll periods onset dropouts dropouts-wine
# (dropouts-wine, not in the default set, builds the Windows game and plays it under Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# What only the benchmarks need: XTest to press keys, SDL_mixer for a comparison, stress-ng to
# keep cores busy while dropouts are counted.
scripts/setup.sh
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
[ ${#sections[@]} -gt 0 ] || sections=(keys wait-end handler memory cpu-wait cpu-poll periods onset dropouts)
# The Windows game under Wine, for its dropouts: built (installing what it needs) and its prefix
# booted before any server of the benchmarks starts.
if [[ " ${sections[*]} " == *" dropouts-wine "* ]]; then
  scripts/build-windows.sh >/dev/null
  source scripts/wine-session.sh
  wine_session_start build-win32 >/dev/null
fi

# A private desktop: an X server on a free display and a sound server with a null sink.
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid=
cleanup() {
  declare -F wine_session_stop >/dev/null && wine_session_stop
  pulseaudio -k 2>/dev/null || true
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
unset PULSE_SERVER
# The end-to-end tests' sound server: a 48 kHz null sink, no real-time or raised priority.
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --realtime=no --high-priority=no --no-cpu-limit \
  --load="module-null-sink sink_name=cap rate=48000" \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --log-target=file:"$XDG_RUNTIME_DIR/pa.log"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
export SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=x11

# The benchmarks play their own tone cues and the game's pack, by bare name, from here.
mkdir "$work/cues"
cp build/cues/*.wav "$work/cues/"
cd "$work/cues"

echo "## Machine"
echo
echo "- Run: $(date -u '+%Y-%m-%d %H:%M UTC'), \`scripts/bench.sh ${*:-}\` at commit $(git -C "$root" rev-parse --short HEAD)"
echo "- CPU: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
echo "- Kernel: $(uname -sr)"
echo "- SDL $(sdl2-config --version), SDL_mixer $(dpkg-query -W -f='${Version}' libsdl2-mixer-dev 2>/dev/null), $(pulseaudio --version), Xvfb $(dpkg-query -W -f='${Version}' xvfb)"
echo "- Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## Figures"
echo
echo "| Figure | Samples | Median | p95 | p99 | Max | Goal | Verdict |"
echo "|---|---|---|---|---|---|---|---|"
for s in "${sections[@]}"; do
  case "$s" in
    onset) /usr/bin/python3 "$root/bench/onset.py" "$root/build" ;;
    # Each on servers of its own (a real-time sound server, as a desktop's), idle and loaded.
    dropouts) /usr/bin/python3 "$root/bench/dropouts.py" --game "$root/build/hollenby" --label "the game via pulseaudio" ;;
    dropouts-wine)
      for driver in wasapi directsound; do
        /usr/bin/python3 "$root/bench/dropouts.py" --game "wine $root/build-win32/hollenby.exe" \
          --driver "$driver" --label "the Windows game under Wine via $driver"
      done ;;
    *) "$root/build/bench/hollenby_bench" "$s" ;;
  esac
done
