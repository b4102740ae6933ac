#!/usr/bin/env bash
# Builds the 32-bit Windows game and runs its tests under Wine: the unit tests through CTest,
# then the game itself, unpacked from its zip, heard through each Windows sound driver.
# Prints the time of every step at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win32"

source scripts/stage-timer.sh

# The download as a player gets it: every cue of the phrase table beside the .exe and its README,
# and every pack in a folder named after its language.
unpack_zip() {
  local zip folder name
  zip="$(ls "$build"/hollenby-*-win32.zip)" || return 1
  rm -rf "$build/unpacked"
  mkdir -p "$build/unpacked"
  unzip -q "$zip" -d "$build/unpacked" || return 1
  folder="$build/unpacked/$(basename "$zip" .zip)"
  for name in hollenby.exe README.txt $(tail -n +2 tools/phrases.tsv | cut -f1); do
    [ -f "$folder/$name" ] || { echo "$zip lacks $name" >&2; return 1; }
  done
  # And a folder of its own for every language of the table, English too.
  local lang
  for lang in $(head -n 1 tools/phrases.tsv | cut -f2-); do
    for name in $(tail -n +2 tools/phrases.tsv | cut -f1); do
      [ -f "$folder/$lang/$name" ] || { echo "$zip lacks $lang/$name" >&2; return 1; }
    done
  done
  echo "$zip holds hollenby.exe, README.txt, $(ls "$folder"/*.wav | wc -l) cues beside them and the packs" \
    "$(cd "$folder" && ls -d */ | tr -d / | tr '\n' ' ')"
}

scripts/build-windows.sh
stage "zip contents" unpack_zip || exit 1

source scripts/wine-session.sh
trap 'wine_session_stop' EXIT
stage "Wine session (X server, prefix, wineserver)" wine_session_start "$build" || exit 1

# Every test step runs, whatever the one before it gave; the script fails if any did.
failed=0
stage "unit tests under Wine" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300 -LE wine_e2e || failed=1
# One scenario at a time: each has an X server, a sound server and a recording of its own.
for driver in wasapi directsound; do
  stage "heard scenarios under Wine, $driver" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -L "wine_e2e_$driver" || failed=1
done

stage_report "Windows test steps"
exit "$failed"
