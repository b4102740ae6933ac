#!/usr/bin/env bash
# Lists the commit subjects in a range that are longer than the README's rule allows ("Commits":
# at most 72 characters), one line each: the short hash, the length and the subject. Fails when it
# listed any. Not run by the tests or CI: a subject cannot be mended once others have the commit,
# so this is for a branch before it is merged.
#   scripts/check-commits.sh          the commits on this branch that main does not have
#   scripts/check-commits.sh RANGE    any range git log takes (fda92cf..HEAD, main..feature, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
range=${1:-main..HEAD}
limit=72
export LC_ALL=C.UTF-8  # so that a length counts characters, not bytes

log=$(git log --format='%h %s' "$range")
over=0
total=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  total=$((total + 1))
  subject=${line#* }
  if [ ${#subject} -gt $limit ]; then
    over=$((over + 1))
    printf '%s %3d %s\n' "${line%% *}" ${#subject} "$subject"
  fi
done <<<"$log"
if [ $over -gt 0 ]; then
  echo "check-commits: $over of $total subjects in $range are over $limit characters" >&2
  exit 1
fi
echo "check-commits: none of the $total subjects in $range is over $limit characters" >&2
