#!/usr/bin/env bash
# Builds the game and its tests with clang under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer into build-sanitize/ (nothing shared with build/), runs the unit and integration
# tests there, and fails on any failing test or any sanitizer report, from any process a test
# started. The packaging tests (named package.*) check the install tree and the .deb, not code
# paths, so they are left to the ordinary build; so is every cue pack but the English one.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-sanitize
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DHOLLENBY_FUZZ=ON -DHOLLENBY_LANGUAGES=en --no-warn-unused-cli >/dev/null
cmake --build "$out" -j "$(nproc)"

logs="$PWD/$out/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"
# Allocation stacks are unwound from the unwind tables, not by frame pointers: the system's
# libraries are built without them, so a stack taken the fast way ends at the first of their
# frames, and a leak made there (by libSDL2 in a libpulse callback) could not be told from one of
# ours by any suppression. The game on Wayland, its leak check off, is the exception
# (desktop_test.py says why).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:fast_unwind_on_malloc=0:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
status=0
ctest --test-dir "$out" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300 -E '^package[.]' || status=$?

if compgen -G "$logs/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for report in "$logs"/*; do echo "== $report" >&2; cat "$report" >&2; done
  status=1
fi
exit "$status"
