#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and runs the program installed there
# with a pipe and with --table. Usage: package_test.sh BUILD-DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
packages=("$scratch"/package/*.deb)
[ ${#packages[@]} -eq 1 ] || { echo "expected one package, found: ${packages[*]}" >&2; exit 1; }
dpkg -x "${packages[0]}" "$scratch/root"

program="$scratch/root/usr/bin/effrad"
manual="$scratch/root/usr/share/man/man1/effrad.1"
[ -x "$program" ] || { echo "no program at /usr/bin/effrad" >&2; exit 1; }
[ -f "$manual" ] || { echo "no manual at /usr/share/man/man1/effrad.1" >&2; exit 1; }
dpkg-deb --field "${packages[0]}" Package | grep -qx effrad ||
    { echo "the package is not named effrad" >&2; exit 1; }

transcript=$(printf '20\n10\n0.5\n45\n25\n0.95\nn\n' | "$program")
grep -qx 'Поток эффективного излучетния F =   95.78 Вт/м2' <<<"$transcript" ||
    { echo "piped dialogue gave:"$'\n'"$transcript" >&2; exit 1; }

table=$(printf '# observations\n20 10 0.5 45 25 0.95\n-5,-10,0.3,60,-8,0.95\n' | "$program" --table)
expected=$'T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n-5\t-10\t0.3\t60\t-8\t0.95\t71.03'
[ "$table" = "$expected" ] || { echo "--table gave:"$'\n'"$table" >&2; exit 1; }
echo "installed package runs: dialogue through a pipe and --table"
