#!/usr/bin/env bash
# Installs the Python package as the README says: with pip, from a copy of the sources, offline and
# without build isolation (with the interpreter's own setuptools, wheel and pybind11), into a
# throwaway virtual environment that sees the system's packages; then computes with it there.
# Usage: python_package_test.sh SOURCE-DIR PYTHON
set -euo pipefail
source=$1
python=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The whole tree but its build folders and Git's.
mkdir "$scratch/source"
tar -C "$source" --exclude='./build*' --exclude='./.git' --exclude='*.egg-info' -cf - . |
    tar -C "$scratch/source" -xf -
"$python" -m venv --system-site-packages "$scratch/env"
(cd "$scratch/source" &&
    PIP_NO_INDEX=1 "$scratch/env/bin/pip" install --quiet --no-build-isolation . \
        >"$scratch/pip.log" 2>&1) ||
    { cat "$scratch/pip.log" >&2; exit 1; }
site=$("$scratch/env/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')

for file in __init__.py __init__.pyi _core.pyi py.typed; do
    [ -f "$site/effrad/$file" ] || { echo "not installed: effrad/$file" >&2; exit 1; }
done
cd "$scratch"
"$scratch/env/bin/python" - <<'PYTHON'
import effrad

assert effrad.__file__.startswith(__import__("os").getcwd()), effrad.__file__
assert isinstance(effrad.ufuncs.flux, __import__("numpy").ufunc)
F0 = effrad.flux([20, -5], [10, -10], [0.5, 0.3], [45, 60], [25, -8], 0.95)
texts = [effrad.format_result(value) for value in F0]
assert texts == ["   95.78", "   71.03"], texts
assert effrad.flux(20, 10, 0.5, 45, 25, 0.95).hex() == "0x1.7f1b396c3847bp+6"
PYTHON
echo "pip installs the package, and it computes the dialogue's numbers"
