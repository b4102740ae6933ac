#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the layout, the packs exactly as built, and the
# installed launcher starting the game in each pack's language and in English for any other.
#   install_test.sh BUILD_DIR APP_ID PACK...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 app_id=$2
shift 2
packs=("$@")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for program in bin/hollenby libexec/hollenby/hollenby; do
  [ -f "$prefix/$program" ] && [ -x "$prefix/$program" ] || fail "$program is not an installed program"
done
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
icon="$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
for file in "$desktop" "$metainfo" "$icon"; do [ -s "$file" ] || fail "missing $file"; done
# By its absolute path: the entry is found and started with the prefix's bin/ off PATH.
grep -qxF "Exec=\"$prefix/bin/hollenby\"" "$desktop" || fail "the desktop entry does not start the installed launcher"
grep -qxF "TryExec=$prefix/bin/hollenby" "$desktop" || fail "the desktop entry does not look for the installed launcher"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the installed icon"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the installed desktop entry"
grep -q 'played entirely by ear' "$metainfo" || fail "the metainfo does not say how the game is played"

# The installed packs are exactly the packs the build made, file for file.
cues="$prefix/share/hollenby/cues"
[ "$(ls "$cues" | sort)" = "$(printf '%s\n' "${packs[@]}" | sort)" ] ||
  fail "installed packs: $(ls "$cues" | tr '\n' ' '), built: ${packs[*]}"
for pack in "${packs[@]}"; do
  diff -r "$build/packs/$pack" "$cues/$pack" >/dev/null || fail "the installed $pack pack differs from the built one"
done
echo "ok: the layout under $prefix"

# Each pack by its locale, and a language with no pack falls back to English.
for pack in "${packs[@]}"; do
  "$here/run_installed.sh" "$prefix/bin/hollenby" "$cues/$pack" LANG="${pack}.UTF-8"
done
QUIT=INT "$here/run_installed.sh" "$prefix/bin/hollenby" "$cues/en" LANG=sv_SE.UTF-8
