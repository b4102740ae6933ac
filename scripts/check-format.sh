#!/usr/bin/env bash
# Checks the C++ files given (all the tracked ones when none is) against .clang-format and prints
# what would change; fails when anything would. With --fix, formats them in place instead.
# Uses Debian 12's clang-format 14, the version .clang-format was tuned with.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$format" ]]; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if [[ $fix -eq 1 ]]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
bad=0
for file in "${files[@]}"; do
  if ! "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
    bad=$((bad + 1))
  fi
done
if [[ $bad -gt 0 ]]; then
  echo "check-format: $bad of ${#files[@]} files differ from .clang-format (scripts/check-format.sh --fix formats them)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format has them"
