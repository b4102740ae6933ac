#!/usr/bin/env bash
# Configures and builds the game, its cue packs and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every cue pack of the phrase table unless HOLLENBY_LANGUAGES names some ("en;de").
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DHOLLENBY_LANGUAGES="${HOLLENBY_LANGUAGES:-all}" >/dev/null
cmake --build build -j "$(nproc)"
