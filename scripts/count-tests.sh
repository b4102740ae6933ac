#!/usr/bin/env bash
# Reads ctest logs and prints one line of totals: "tests: N passed, N failed, N skipped".
# Exits 1 when any test failed or was skipped, when a ctest run found no tests, or when no test
# ran at all: a run that proved nothing does not pass.
set -euo pipefail
awk '/tests passed, .* tests failed out of/ { total += $NF; failed += $4 }
     /^[[:space:]]*[0-9]+ - .*\(Skipped\)$/ { skipped++ }
     /^No tests were found/ { empty++ }
     END {
       # The reasons first: the totals stay the last line.
       if (empty) printf "count-tests: %d ctest run(s) found no tests\n", empty > "/dev/stderr"
       if (total == 0) print "count-tests: no test ran" > "/dev/stderr"
       printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped
       exit (failed > 0 || skipped > 0 || empty > 0 || total == 0) ? 1 : 0
     }' "$@"
