#!/bin/sh
# Runs a checker and passes only when it succeeds without a single remark (desktop-file-validate
# succeeds on an entry it still has hints about).
#   silent.sh COMMAND [ARG...]
out=$("$@" 2>&1) || { printf '%s\n' "$out"; exit 1; }
[ -z "$out" ] || { printf '%s\n' "$out"; exit 1; }
echo "ok: $*"
