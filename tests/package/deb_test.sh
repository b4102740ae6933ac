#!/usr/bin/env bash
# The Debian package: CPack builds it, its dependencies are the runtime libraries only and are
# met here, and unpacked into a scratch root its launcher starts the game, which ends on a quit
# request and on the Escape key.
#   deb_test.sh BUILD_DIR PACK...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift
packs=("$@")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libsdl2-2.0-0* ]] || fail "the SDL2 runtime library is not declared"
for build_only in -dev espeak cmake gtest googletest sox; do
  [[ $depends != *"$build_only"* ]] || fail "a build-time package is declared: $build_only"
done
# Every declared dependency is a real package, met on this machine at the version asked for.
printf 'Source: hollenby\n\nPackage: hollenby\nArchitecture: any\n' >"$scratch/control"
dpkg-checkbuilddeps -d "$depends" "$scratch/control" || fail "the dependencies are not met here"
[[ $depends == *libspeechd2* ]] || fail "speech-dispatcher's client library is not declared"
[[ $depends == *libatk-bridge2.0-0* ]] || fail "the accessibility bridge's library is not declared"
# What speaks and shows a report to a player who cannot see; the game runs without them.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for wanted in zenity speech-dispatcher speech-dispatcher-espeak-ng; do
  [[ ", $recommends, " == *", $wanted, "* ]] || fail "$wanted is not recommended"
done
[[ $depends == *libdbus-1-3* ]] || fail "the session bus's client library is not declared"
# The title bar SDL's Wayland window is drawn with where the compositor leaves it to the program.
[[ ", $recommends, " == *", libdecor-0-plugin-1-cairo | libdecor-0-plugin-1, "* ]] ||
  fail "libdecor's decoration plugin is not recommended"
[ "$(dpkg-deb -f "$deb" Package)" = hollenby ] || fail "the package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section"

# Installed by dpkg itself, into a scratch root with a database of its own, so that this
# machine's packages are left alone. That database knows none of them, hence --force-depends:
# the dependencies were checked against the real one above.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null)
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
"${dpkg_root[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' hollenby | grep -qx 'install ok installed' ||
  fail "dpkg does not list the package as installed"
for file in usr/bin/hollenby usr/libexec/hollenby/hollenby \
            usr/share/applications/org.hollenby.Hollenby.desktop \
            usr/share/metainfo/org.hollenby.Hollenby.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/org.hollenby.Hollenby.svg; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
grep -qxF 'Exec="/usr/bin/hollenby"' "$root/usr/share/applications/org.hollenby.Hollenby.desktop" ||
  fail "the package's desktop entry does not start /usr/bin/hollenby"
for pack in "${packs[@]}"; do
  [ "$(ls "$root/usr/share/hollenby/cues/$pack" | wc -l)" -eq 27 ] || fail "the $pack pack is not whole"
done

# The last pack asked for, by a full locale name, ended by a quit request on the dummy video
# driver; English without any locale, ended by the Escape key in a window on a private X server.
last=${packs[${#packs[@]}-1]}
"$here/run_installed.sh" "$root/usr/bin/hollenby" "$root/usr/share/hollenby/cues/$last" \
  LANG="${last}_XX.UTF-8"
QUIT=Escape "$here/with_xvfb.sh" \
  "$here/run_installed.sh" "$root/usr/bin/hollenby" "$root/usr/share/hollenby/cues/en" SDL_VIDEODRIVER=x11

# Removing it leaves no file behind.
"${dpkg_root[@]}" --purge hollenby >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(find "$root" -not -type d -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "files left after removal: $left"
echo "ok: installed, run and purged with dpkg in $root"
