#!/usr/bin/env bash
# The launcher's choice of cue pack, case by case: it is run in a scratch tree laid out as an
# install is, with a few packs and a stand-in game that reports the folder it was started in and
# ends with status 7, which the launcher must pass on.
#   launcher_test.sh LAUNCHER GAME_FROM_BIN CUES_FROM_BIN   (the last two relative to bin/)
set -euo pipefail
launcher=$1 game_from_bin=$2 cues_from_bin=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Lays out a tree with the given packs; prints its launcher's path.
make_tree() {
  local root=$1
  shift
  mkdir -p "$root/bin"
  cp "$launcher" "$root/bin/hollenby"
  local game="$root/bin/$game_from_bin" cues="$root/bin/$cues_from_bin"
  mkdir -p "$(dirname "$game")" "$cues"
  printf '#!/bin/sh\necho "$PWD"\nexit 7\n' >"$game"
  chmod +x "$game"
  for pack in "$@"; do mkdir "$cues/$pack"; touch "$cues/$pack/welcome.wav"; done
  # A file that looks like a pack name is not a pack.
  touch "$cues/it"
  echo "$root/bin/hollenby"
}

tree=$(make_tree "$scratch/tree" en de es pt pt_BR)
cues=$(cd "$scratch/tree/bin/$cues_from_bin" && pwd -P)
failures=0

# Runs the launcher with only the given variables; checks the pack it chose and the status.
check() {
  local expected=$1 path=$2
  shift 2
  local out status=0
  out=$(env -i PATH="$PATH" "$@" "$path" 2>"$scratch/stderr") || status=$?
  if [ "$status" -ne 7 ] || [ "$(cd "$out" 2>/dev/null && pwd -P)" != "$cues/$expected" ]; then
    echo "FAIL: $* -> ran in '$out' with status $status, expected $cues/$expected and 7"
    cat "$scratch/stderr"
    failures=$((failures + 1))
  else
    echo "ok: ${*:-(no locale)} -> $expected"
  fi
}

# expected pack | the environment
cases=(
  "en|"
  "de|LANG=de_DE.UTF-8"
  "de|LANG=de"
  "es|LANG=es_ES@euro"
  "es|LANG=es_ES.ISO-8859-15@euro"
  "pt_BR|LANG=pt_BR.UTF-8"
  "pt|LANG=pt_PT.UTF-8"
  "es|LC_MESSAGES=es_ES.UTF-8|LANG=de_DE.UTF-8"
  "pt|LC_ALL=pt_PT.UTF-8|LC_MESSAGES=es_ES.UTF-8|LANG=de_DE.UTF-8"
  "de|LC_ALL=|LC_MESSAGES=|LANG=de_DE.UTF-8"
  "en|LC_ALL=C|LANG=de_DE.UTF-8"
  "en|LC_ALL=fr_FR.UTF-8|LANG=de_DE.UTF-8"
  "en|LANG=C"
  "en|LANG=C.UTF-8"
  "en|LANG=POSIX"
  "en|LANG=en_GB.UTF-8"
  "en|LANG=fr_FR.UTF-8"
  "en|LANG=it_IT.UTF-8"
  "en|LANG=DE_de.UTF-8"
  "en|LANG=../../../../etc"
  "en|LANG=de/../es"
  "en|LANG=de es"
  "en|LANG=*"
  "en|LANG=-e"
  "en|LANG=\$(touch $scratch/pwned)"
  "en|LANG=de_DE_x"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  check "${fields[0]}" "$tree" "${fields[@]:1}"
done
check en "$tree" LANG=$'de\nes'
[ ! -e "$scratch/pwned" ] || { echo "FAIL: a locale value was run as a command"; failures=$((failures + 1)); }

# Started through a symbolic link, as from another bin folder, it still finds its tree.
mkdir "$scratch/elsewhere"
ln -s "$tree" "$scratch/elsewhere/hollenby"
check de "$scratch/elsewhere/hollenby" LANG=de_DE.UTF-8

# Without an English pack there is nothing to fall back on: a clear message and status 1.
bare=$(make_tree "$scratch/bare" de)
status=0
env -i PATH="$PATH" LANG=fr_FR.UTF-8 "$bare" >"$scratch/out" 2>"$scratch/stderr" || status=$?
if [ "$status" -eq 1 ] && [ ! -s "$scratch/out" ] && grep -q 'no cue pack' "$scratch/stderr"; then
  echo "ok: no English pack -> status 1 and: $(cat "$scratch/stderr")"
else
  echo "FAIL: no English pack -> status $status, output '$(cat "$scratch/out")'"
  failures=$((failures + 1))
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
