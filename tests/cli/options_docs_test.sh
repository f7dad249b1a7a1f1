#!/usr/bin/env bash
# The manual's synopsis and options and README's option list say what the table of options says:
# each lies between a begin and an end line in its document, and must be what the tool made from
# the table prints. With --update, writes the tool's text there instead.
# Usage: options_docs_test.sh TOOL ROOT [--update]
set -euo pipefail
tool=$1 root=$2 update=${3:-}
status=0

# check FILE PART BEGIN END: the lines strictly between the line starting with BEGIN and the next
# line starting with END, against `TOOL PART`.
check() {
    local file=$root/$1 part=$2 expected actual
    expected=$("$tool" "$part")
    # (through the environment: awk -v would read the backslashes of roff as escapes)
    export BEGIN_LINE=$3 END_LINE=$4 TEXT=$expected
    if [ "$(awk 'index($0, ENVIRON["BEGIN_LINE"]) == 1 { b++ } $0 == ENVIRON["END_LINE"] { e++ }
                 END { print b + 0, e + 0 }' "$file")" != "1 1" ]; then
        echo "$1: no single pair of lines \"$3...\" and \"$4\" around the $part" >&2
        status=1
        return
    fi
    actual=$(awk '$0 == ENVIRON["END_LINE"] { inside = 0 }
                  inside { print }
                  index($0, ENVIRON["BEGIN_LINE"]) == 1 { inside = 1 }' "$file")
    [ "$actual" == "$expected" ] && return
    if [ "$update" == --update ]; then
        awk '$0 == ENVIRON["END_LINE"] { inside = 0 }
             !inside { print }
             index($0, ENVIRON["BEGIN_LINE"]) == 1 { inside = 1; print ENVIRON["TEXT"] }' \
            "$file" >"$file.new"
        mv "$file.new" "$file"
        echo "$1: the $part rewritten from the table of options"
    else
        echo "$1: the $part differs from the table of options (src/cli/options.cpp):" >&2
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        echo "(tests/cli/options_docs_test.sh $tool $root --update writes it)" >&2
        status=1
    fi
}

check man/effrad.1.in synopsis '.\" synopsis: begin' '.\" synopsis: end'
check man/effrad.1.in options '.\" options: begin' '.\" options: end'
check README.md readme '<!-- options: begin' '<!-- options: end -->'
[ $status == 0 ] && [ "$update" != --update ] && echo "the documents list the options of the table"
exit $status
