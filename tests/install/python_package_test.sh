#!/usr/bin/env bash
# Builds the Python package's wheel with pip from a copy of the sources, offline and without build
# isolation (with the interpreter's own setuptools, wheel and pybind11), installs the wheel into a
# fresh virtual environment that sees the system's NumPy, and there runs the README's Python
# example and computes the dialogue's numbers. Usage: python_package_test.sh SOURCE-DIR PYTHON
set -euo pipefail
source=$1
python=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^project(effrad VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")

# The whole tree but its build folders and Git's.
mkdir "$scratch/source"
tar -C "$source" --exclude='./build*' --exclude='./dist' --exclude='./.git' \
    --exclude='*.egg-info' -cf - . | tar -C "$scratch/source" -xf -
(cd "$scratch/source" &&
    PIP_NO_INDEX=1 "$python" -m pip wheel --quiet --no-build-isolation --no-deps \
        --wheel-dir "$scratch/wheels" . >"$scratch/pip.log" 2>&1) ||
    { cat "$scratch/pip.log" >&2; exit 1; }
wheels=("$scratch"/wheels/*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "expected one wheel, found: ${wheels[*]}" >&2; exit 1; }
case $(basename "${wheels[0]}") in
    "effrad-$version-"*) ;;
    *) echo "the wheel is not effrad $version: ${wheels[0]}" >&2; exit 1 ;;
esac

"$python" -m venv --system-site-packages "$scratch/env"
"$scratch/env/bin/pip" install --quiet --no-index --no-deps "${wheels[0]}" >"$scratch/pip.log" 2>&1 ||
    { cat "$scratch/pip.log" >&2; exit 1; }
site=$("$scratch/env/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
for file in __init__.pyi _core.pyi py.typed $(cd "$source/src/python/effrad" && echo *.py); do
    [ -f "$site/effrad/$file" ] || { echo "not installed: effrad/$file" >&2; exit 1; }
done
[ -f "$site/effrad-$version.dist-info/LICENSE" ] ||
    { echo "the wheel carries no LICENSE" >&2; exit 1; }

cd "$scratch"
"$scratch/env/bin/python" - "$source/README.md" "$site" "$version" <<'PYTHON'
import doctest
import re
import sys
from importlib import metadata

import effrad

readme, site, version = sys.argv[1:]
assert effrad.__file__.startswith(site), effrad.__file__
assert effrad.__version__ == metadata.version("effrad") == version, (effrad.__version__, version)
assert metadata.metadata("effrad")["License"] == "MIT"
assert isinstance(effrad.ufuncs.flux, __import__("numpy").ufunc)

# The README's example on arrays, as written.
section = open(readme, encoding="utf-8").read().split("### On arrays", 1)[1]
example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
test = doctest.DocTestParser().get_doctest(example, {}, "README", readme, 0)
runner = doctest.DocTestRunner()
runner.run(test)
assert test.examples and runner.failures == 0

F0 = effrad.flux([20, -5], [10, -10], [0.5, 0.3], [45, 60], [25, -8], 0.95)
texts = [effrad.format_result(value) for value in F0]
assert texts == ["   95.78", "   71.03"], texts
assert effrad.flux(20, 10, 0.5, 45, 25, 0.95).hex() == "0x1.7f1b396c3847bp+6"
PYTHON
echo "the wheel of effrad $version installs into a fresh virtual environment and runs the README's example"
