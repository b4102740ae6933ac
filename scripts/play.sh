#!/usr/bin/env bash
# Sets up, builds and starts the game with its spoken cue pack.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build/cues
exec ../hollenby
