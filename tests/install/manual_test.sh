#!/usr/bin/env bash
# The manual renders without a single warning from groff. Usage: manual_test.sh MANUAL
set -euo pipefail
warnings=$(groff -ww -man -Tutf8 "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
rendered=$(groff -man -Tutf8 -P -cbou "$1" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES LIMITS; do
    grep -q "^$section" <<<"$rendered" || { echo "no section $section" >&2; exit 1; }
done
echo "manual renders cleanly"
