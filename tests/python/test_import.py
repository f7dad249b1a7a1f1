"""Importing effrad loads NumPy alone, and the accessors exist whichever of effrad, xarray and
pandas is imported first. Each case runs in a fresh interpreter."""

import subprocess
import sys

import pytest

CHECK = """
import sys
{imports}
import effrad, numpy as np
xr, pd = sys.modules.get("xarray"), sys.modules.get("pandas")
if xr is not None:
    ds = xr.Dataset({{"T": ("x", [20.0]), "Td": ("x", [10.0]), "n": ("x", [0.5])}})
    expected = effrad.flux(20, 10, 0.5, 45, 25, 0.95)
    assert ds.effrad.flux(lat=45, T0=25.0, eps=0.95).item() == expected
if pd is not None:
    df = pd.DataFrame({{"T": [20.0], "Td": [10.0], "n": [0.5], "lat": [45], "T0": [25.0]}})
    assert df.effrad.flux(eps=0.95).iloc[0] == effrad.flux(20, 10, 0.5, 45, 25, 0.95)
print(" ".join(sorted(m for m in ("xarray", "pandas", "dask") if m in sys.modules)))
"""


def run(imports: str) -> str:
    return subprocess.run([sys.executable, "-c", CHECK.format(imports=imports)],
                          capture_output=True, text=True, check=True).stdout.strip()


def test_import_effrad_loads_neither_xarray_pandas_nor_dask():
    assert run("") == ""


@pytest.mark.parametrize("imports", [
    "import xarray",                                   # before effrad
    "import effrad; import xarray",                    # after effrad
    "import pandas",
    "import effrad; import pandas",
    "import effrad; import pandas; import xarray",
    "import effrad; import dask.array; import xarray",
    "import effrad, importlib; importlib.import_module('xarray')",
])
def test_the_accessors_exist_whichever_is_imported_first(imports):
    loaded = run(imports).split()
    assert ("xarray" in imports) <= ("xarray" in loaded)
    assert "pandas" in loaded
