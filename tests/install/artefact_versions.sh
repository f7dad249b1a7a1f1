#!/usr/bin/env bash
# Checks that each release artefact reports VERSION, by what it says of itself where it can:
#   *.deb                the control file; the program's --version, the manual's title line and
#                        the changelog's newest entry (the -dbgsym package: its control file)
#   *.whl                the wheel's name and metadata, and __version__ of the package imported
#                        from it (with the interpreter PYTHON, /usr/bin/python3 by default)
#   *windows*.zip        effrad.exe's version resource and manifest
#   *.tar.gz, *.tar.xz   a source archive: its CMake project and CHANGELOG.md
#   anything else        its name (the browser version's site)
# Usage: artefact_versions.sh VERSION FILE...
set -euo pipefail
version=$1
shift
python=${PYTHON:-/usr/bin/python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "$(basename "$file"): $*" >&2; failures=$((failures + 1)); }
same() { [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"; }

for file in "$@"; do
    name=$(basename "$file")
    unpacked=$scratch/$name
    mkdir -p "$unpacked"
    case $name in
        *[-_]"$version"[-_.]*) ;;
        *) fail "the name does not carry $version" ;;
    esac
    case $name in
        effrad-dbgsym_*.deb)
            same "the control file's version" "$(dpkg-deb --field "$file" Version)" "$version" ;;
        *.deb)
            same "the control file's version" "$(dpkg-deb --field "$file" Version)" "$version"
            dpkg-deb -x "$file" "$unpacked"
            same "effrad --version" "$("$unpacked/usr/bin/effrad" --version)" "effrad $version"
            same "the manual's title line" \
                "$(zcat "$unpacked/usr/share/man/man1/effrad.1.gz" | sed -n 's/^\.TH .*"effrad \([^"]*\)".*/\1/p')" \
                "$version"
            same "the changelog's newest entry" \
                "$(zcat "$unpacked/usr/share/doc/effrad/changelog.gz" | head -1 | cut -d' ' -f2)" \
                "($version)" ;;
        *.whl)
            unzip -q "$file" -d "$unpacked"
            same "the wheel's metadata version" \
                "$(sed -n 's/^Version: //p' "$unpacked/effrad-$version.dist-info/METADATA" 2>/dev/null)" \
                "$version"
            same "effrad.__version__" "$(cd "$scratch" && PYTHONPATH="$unpacked" "$python" -c \
                'import effrad; print(effrad.__version__)')" "$version" ;;
        *windows*.zip)
            unzip -q "$file" -d "$unpacked"
            program=$(find "$unpacked" -name effrad.exe | head -1)
            if [ -z "$program" ]; then
                fail "holds no effrad.exe"
                continue
            fi
            # The version resource's strings are UTF-16: each name, then its value.
            resource=$(strings -el "$program")
            for field in FileVersion ProductVersion; do
                same "effrad.exe's $field" "$(grep -A1 -x "$field" <<<"$resource" | sed -n 2p)" \
                    "$version"
            done
            grep -q "name=\"effrad\" version=\"$version.0\"" "$program" ||
                fail "effrad.exe's manifest does not name version $version.0" ;;
        *.tar.gz | *.tar.xz)
            tar -xf "$file" -C "$unpacked"
            same "the source's CMake project version" \
                "$(sed -n 's/^project(effrad VERSION \([0-9.]*\).*/\1/p' "$unpacked"/*/CMakeLists.txt)" \
                "$version"
            same "CHANGELOG.md's newest version" \
                "$(sed -n 's/^## \([^ ]*\) .*/\1/p' "$unpacked"/*/CHANGELOG.md | head -1)" "$version" ;;
    esac
done
[ "$failures" -eq 0 ] || exit 1
echo "$# artefacts report version $version"
