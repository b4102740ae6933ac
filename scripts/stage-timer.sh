# Sourced, not run: `stage NAME COMMAND...` runs a step and notes how long it took;
# `stage_report TITLE` prints every step's time.
stage_times=()

stage() {
  local name="$1" start="$EPOCHREALTIME"
  shift
  echo "== $name"
  "$@"
  stage_times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" -v n="$name" 'BEGIN { printf "%6.1f s  %s", b - a, n }')")
}

stage_report() {
  echo "== $1"
  printf '%s\n' "${stage_times[@]}"
}
