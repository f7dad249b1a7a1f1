#!/usr/bin/env bash
# Everything built from one source tree reports the CMake project's version: the program's
# --version, the manual's title line, the Windows version resource and manifest, the Python
# package's metadata (setup.py) and __version__ (when the module is built), and the newest entry
# of CHANGELOG.md. (The packages are checked with the same artefact_versions.sh by their tests
# and by scripts/release.) Usage: version_test.sh BUILD-DIR PYTHON
set -euo pipefail
build=$(cd "$1" && pwd)
python=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
failures=0
same() {
    [ "$2" = "$3" ] || { echo "$1 is '$2', not '$3'" >&2; failures=$((failures + 1)); }
}

same "effrad --version" "$("$build/effrad" --version)" "effrad $version"
same "the manual's title line" "$(sed -n 's/^\.TH .*"effrad \([^"]*\)".*/\1/p' "$build/effrad.1")" \
    "$version"
same "the Windows resource's FILEVERSION" "$(sed -n 's/^FILEVERSION //p' "$build/effrad.rc")" \
    "$major,$minor,$patch,0"
same "the Windows resource's PRODUCTVERSION" "$(sed -n 's/^PRODUCTVERSION //p' "$build/effrad.rc")" \
    "$major,$minor,$patch,0"
for field in FileVersion ProductVersion; do
    same "the Windows resource's $field" \
        "$(sed -n "s/.*VALUE \"$field\", \"\([^\"]*\)\".*/\1/p" "$build/effrad.rc")" "$version"
done
same "the Windows manifest's version" \
    "$(sed -n 's/.*name="effrad" version="\([^"]*\)".*/\1/p' "$build/effrad.exe.manifest")" \
    "$version.0"
same "the Python package's metadata version" \
    "$(cd "$source" && "$python" setup.py --version 2>/dev/null | tail -1)" "$version"
if [ -d "$build/python/effrad" ]; then
    same "effrad.__version__" "$(cd /tmp && PYTHONPATH="$build/python" "$python" -c \
        'import effrad; print(effrad.__version__)')" "$version"
fi
same "CHANGELOG.md's newest version" \
    "$(sed -n 's/^## \([^ ]*\) .*/\1/p' "$source/CHANGELOG.md" | head -1)" "$version"
[ "$failures" -eq 0 ] || exit 1
echo "everything built reports version $version"
