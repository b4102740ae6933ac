#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need; does nothing when they are all there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config      # the tool chain
  libsdl2-dev                           # window, keyboard, message box, audio
  libx11-dev                            # what the game does with an X window manager itself
  libdbus-1-dev                         # one game per player: the running one found on the session bus
  librsvg2-bin                          # the window's icon, rendered from the SVG at build time
  espeak-ng libebur128-dev              # speaks the cue packs at build time, sets their loudness
  googletest libgtest-dev               # unit tests
  clang libclang-rt-14-dev              # the sanitizer build and the cue fuzzer (libFuzzer)
  clang-format                          # scripts/check-format.sh
  llvm-14                               # llvm-symbolizer, which names the lines in sanitizer reports
  xvfb xdotool x11-utils                # a real X server for the end-to-end tests
  xfonts-base                           # the X core fonts SDL's own message box draws with
  pulseaudio pulseaudio-utils           # a real sound server, recorded with parec
  pipewire pipewire-bin wireplumber     # the other sound server, end to end and in the benchmarks
  pipewire-pulse dbus                   #   with its PulseAudio service and WirePlumber's session bus
  python3 python3-numpy sox             # the end-to-end harness and its decoding
  desktop-file-utils appstream          # validate the desktop entry and the metainfo
  dpkg-dev file                         # the .deb's dependencies (dpkg-shlibdeps, file) and their check
  libspeechd-dev                        # speaks the report of a failure through speech-dispatcher
  libatk-bridge2.0-dev libatk1.0-dev    # puts the window on the screen reader's accessibility bus
  zenity speech-dispatcher xfonts-base  # the report's boxes (SDL's needs the X core fonts), its speech
  metacity dbus at-spi2-core            #   and, for the report tests, a window manager, a session
  python3-pyatspi orca                  #   bus, a screen reader's view of the box, and Orca
  openbox fluxbox xfwm4 icewm           # the desktop tests: window managers players run,
  mutter gnome-shell xwayland           #   GNOME's compositor and shell on Wayland,
  python3-gi gir1.2-glib-2.0            #   whose keys and windows are reached over D-Bus,
  libglib2.0-bin dbus-bin               #   a second start as the menu does it (gio launch), seen on the bus
)

exec "$(dirname "$0")/install-missing.sh" "${packages[@]}"
