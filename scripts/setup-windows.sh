#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests under Wine need; does nothing when it is
# all there. Linux's own packages come from scripts/setup.sh.
set -euo pipefail

packages=(
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix  # the posix thread model has std::thread
  binutils-mingw-w64-i686 mingw-w64-i686-dev         # objdump for the import check, headers
  dpkg-dev                                           # apt-get source for SDL2's own source
  googletest                                         # gtest sources, built for Windows too
  wine wine64 wine32:i386                            # runs the 32-bit .exe and its tests
  zip unzip                                          # the download, made by CPack and unpacked by its test
  librsvg2-bin icoutils                              # the .exe's icon: the SVG rendered, made an .ico
)

# 32-bit Wine lives in the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture i386
fi
exec "$(dirname "$0")/install-missing.sh" "${packages[@]}"
