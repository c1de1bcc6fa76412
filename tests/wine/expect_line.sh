#!/bin/sh
# expect_line.sh <extended regex> <command> [arguments]
# Passes when the command exits 0 and its standard output is exactly one line matching the
# expression (a Windows line ending is accepted).
set -u
pattern=$1
shift
capture=$(mktemp)
"$@" >"$capture"
status=$?
out=$(tr -d '\r' <"$capture")
rm -f "$capture"
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "exit status $status" >&2; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "expected one line" >&2; exit 1; }
printf '%s\n' "$out" | grep -Eq "$pattern" || { echo "line does not match: $pattern" >&2; exit 1; }
