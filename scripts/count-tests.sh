#!/usr/bin/env bash
# Reads ctest logs and prints one line of totals: "tests: N passed, N failed, N skipped".
set -euo pipefail
awk '/tests passed, .* tests failed out of/ { total += $NF; failed += $4 }
     /^[[:space:]]*[0-9]+ - .*\(Skipped\)$/ { skipped++ }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$@"
