#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests under the sanitizers, and the cue
# fuzzer for 60 s. Any failure or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
scripts/test-sanitize.sh
scripts/fuzz.sh 60
