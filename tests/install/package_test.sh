#!/usr/bin/env bash
# Builds the Debian packages (packaging/debian/build-deb), has lintian check them, unpacks the
# program's into a temporary root and runs the program installed there with a pipe and with
# --table. Usage: package_test.sh BUILD-DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$here/../../packaging/debian/build-deb" "$build" "$scratch/package" >/dev/null
packages=("$scratch"/package/effrad_*.deb)
[ ${#packages[@]} -eq 1 ] || { echo "expected one package, found: ${packages[*]}" >&2; exit 1; }
if readelf -S "$build/effrad" | grep -q "\.debug_info"; then
    [ -f "$scratch"/package/effrad-dbgsym_*.deb ] || { echo "no debug symbols package" >&2; exit 1; }
fi

# The released package comes from the static build without sanitizers, and lintian must accept
# it. A sanitized or shared build's package is not released: it is only installed and run below.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(setting EFFRAD_STATIC)" = ON ] && [ "$(setting EFFRAD_SANITIZE)" != ON ]; then
    "$here/../../packaging/debian/lint-deb" "$scratch"/package/*.deb
else
    echo "not a release build (static, without sanitizers): lintian not run"
fi
version=$(dpkg-deb --field "${packages[0]}" Version)
"$here/artefact_versions.sh" "$version" "$scratch"/package/*.deb
dpkg -x "${packages[0]}" "$scratch/root"

program="$scratch/root/usr/bin/effrad"
manual="$scratch/root/usr/share/man/man1/effrad.1.gz"
[ -x "$program" ] || { echo "no program at /usr/bin/effrad" >&2; exit 1; }
[ -f "$manual" ] || { echo "no manual at /usr/share/man/man1/effrad.1.gz" >&2; exit 1; }
dpkg-deb --field "${packages[0]}" Package | grep -qx effrad ||
    { echo "the package is not named effrad" >&2; exit 1; }

transcript=$(printf '20\n10\n0.5\n45\n25\n0.95\nn\n' | "$program")
grep -qx 'Поток эффективного излучетния F =   95.78 Вт/м2' <<<"$transcript" ||
    { echo "piped dialogue gave:"$'\n'"$transcript" >&2; exit 1; }

table=$(printf '# observations\n20 10 0.5 45 25 0.95\n-5 -10 0.3 60 -8 0.95\n' | "$program" --table)
expected=$'T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n-5\t-10\t0.3\t60\t-8\t0.95\t71.03'
[ "$table" = "$expected" ] || { echo "--table gave:"$'\n'"$table" >&2; exit 1; }
echo "the installed program runs: dialogue through a pipe and --table"
