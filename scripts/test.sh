#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests under the sanitizers, and the cue
# fuzzer for 60 s. Every step runs whatever the one before it gave; any failure, sanitizer report
# or empty test run fails the script, and its last line is the totals over both test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300 2>&1 |
  tee "$logs/tests.txt" || failed=1
scripts/test-sanitize.sh | tee "$logs/sanitized.txt" || failed=1
scripts/fuzz.sh 60 || { echo "test.sh: the cue fuzzer failed" >&2; failed=1; }
[ "$failed" -eq 0 ] || echo "test.sh: a step failed (see above)" >&2
# One closing line over both runs, so that the end of a long log tells the outcome.
scripts/count-tests.sh "$logs"/*.txt || failed=1
exit "$failed"
