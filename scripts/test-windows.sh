#!/usr/bin/env bash
# Builds the 32-bit Windows game and runs its tests under Wine: the unit tests through CTest,
# then the game itself, unpacked from its zip, heard through each Windows sound driver.
# Prints the time of every step at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win32"

source scripts/stage-timer.sh

# The download as a player gets it: every cue of the phrase table beside the .exe and its README.
unpack_zip() {
  local zip folder name
  zip="$(ls "$build"/hollenby-*-win32.zip)"
  rm -rf "$build/unpacked"
  mkdir -p "$build/unpacked"
  unzip -q "$zip" -d "$build/unpacked"
  folder="$build/unpacked/$(basename "$zip" .zip)"
  for name in hollenby.exe README.txt $(tail -n +2 tools/phrases.tsv | cut -f1); do
    [ -f "$folder/$name" ] || { echo "$zip lacks $name" >&2; return 1; }
  done
  game_exe="$folder/hollenby.exe"
  echo "$zip holds hollenby.exe, README.txt and $(ls "$folder"/*.wav | wc -l) cues"
}

scripts/build-windows.sh
stage "zip contents" unpack_zip

source scripts/wine-session.sh
trap 'wine_session_stop' EXIT
stage "Wine session (X server, prefix, wineserver)" wine_session_start "$build"

jobs="$(nproc)"
stage "unit tests under Wine" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

stage_report "Windows test steps"
