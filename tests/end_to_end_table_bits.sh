#!/bin/sh
# The program's --table --full output for the entries whose flux hangs on the extended arithmetic,
# byte for byte the one the x86 program gives (17 significant digits: every bit of every quantity).
# Usage: end_to_end_table_bits.sh PROGRAM ENTRIES EXPECTED   (PROGRAM may be a launcher)
set -eu
program=$1
entries=$2
expected=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$program" --table --full < "$entries" > "$actual"
if ! cmp -s "$actual" "$expected"; then
    echo "the flux of the sensitive entries differs from the x86 program's:" >&2
    diff "$expected" "$actual" >&2 || true
    exit 1
fi
