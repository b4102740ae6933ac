#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need; does nothing when they are all there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config      # the tool chain
  libsdl2-dev                           # window, keyboard, message box, audio
  espeak-ng                             # speaks the cue pack at build time
  googletest libgtest-dev               # unit tests
  clang libclang-rt-14-dev              # the sanitizer build and the cue fuzzer (libFuzzer)
  llvm-14                               # llvm-symbolizer, which names the lines in sanitizer reports
  xvfb xdotool x11-utils                # a real X server for the end-to-end tests
  xfonts-base                           # the X core fonts SDL's own message box draws with
  pulseaudio pulseaudio-utils           # a real sound server, recorded with parec
  python3 python3-numpy sox             # the end-to-end harness and its decoding
  desktop-file-utils appstream          # validate the desktop entry and the metainfo
  dpkg-dev file                         # the .deb's dependencies (dpkg-shlibdeps, file) and their check
)

exec "$(dirname "$0")/install-missing.sh" "${packages[@]}"
