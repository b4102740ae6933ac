#!/usr/bin/env bash
# Fuzzes the cue loader for SECONDS (default 60) with the sanitizer build's libFuzzer binary,
# starting from the test fixtures. Any crash, sanitizer report, leak, timeout or excess memory
# fails the script and leaves the input in build-sanitize/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-sanitize
seconds="${1:-60}"
[ -x "$out/tests/fuzz/cue_fuzz" ] || { echo "build the sanitizer build first: scripts/test-sanitize.sh" >&2; exit 1; }

rm -rf "$out/fuzz-seeds" && "$out/tests/fuzz/write_cue_fixtures" "$out/fuzz-seeds" >/dev/null
mkdir -p "$out/fuzz-corpus" "$out/fuzz-findings"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -rss_limit_mb and -malloc_limit_mb: a cue that makes the loader take hundreds of megabytes is
# a finding too. Inputs up to 64 kB leave room for every chunk layout the fixtures use.
"$out/tests/fuzz/cue_fuzz" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=256 \
  -timeout=10 -max_len=65536 -print_final_stats=1 -dict=tests/fuzz/wav.dict \
  -artifact_prefix="$out/fuzz-findings/" "$out/fuzz-corpus" "$out/fuzz-seeds"
