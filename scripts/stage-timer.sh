# Sourced, not run: `stage NAME COMMAND...` runs a step, notes how long it took and whether it
# failed, and returns its status; `stage_report TITLE` prints every step's time and outcome.
stage_times=()

stage() {
  local name="$1" start="$EPOCHREALTIME" status=0
  shift
  echo "== $name"
  "$@" || status=$?
  stage_times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" -v n="$name" -v s="$status" \
    'BEGIN { printf "%6.1f s  %s%s", b - a, n, s == 0 ? "" : "  FAILED (" s ")" }')")
  return "$status"
}

stage_report() {
  echo "== $1"
  printf '%s\n' "${stage_times[@]}"
}
