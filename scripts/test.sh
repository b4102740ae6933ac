#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests under the sanitizers, and the cue
# fuzzer for 60 s. Any failure or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300 | tee "$logs/tests.txt"
scripts/test-sanitize.sh | tee "$logs/sanitized.txt"
scripts/fuzz.sh 60
# One closing line over both runs, so that the end of a long log tells the outcome.
scripts/count-tests.sh "$logs"/*.txt
