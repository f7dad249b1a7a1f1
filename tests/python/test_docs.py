"""The examples of the docstrings and of the README's "From Python" run as they are written, and
the type stubs give the functions as they are."""

import ast
import doctest
import inspect
import pathlib
import re

import effrad

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_docstring_examples():
    failed, attempted = doctest.testmod(effrad, optionflags=doctest.ELLIPSIS)
    assert attempted > 0 and failed == 0


def test_readme_examples_on_arrays():
    example = readme_block("On arrays")
    test = doctest.DocTestParser().get_doctest(example, {}, "README", str(README), 0)
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert test.examples and runner.failures == 0


def readme_block(heading: str) -> str:
    section = README.read_text(encoding="utf-8").split(f"### {heading}", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_readme_example_on_a_reanalysis_file_writes_a_complete_netcdf(tmp_path, monkeypatch):
    import netCDF4
    import numpy as np
    import xarray as xr

    # As ERA5 gives it: float32 Kelvin, a 0.75° grid from north to south, cloud cover in
    # "(0 - 1)", hours as times.
    rng = np.random.default_rng(71)
    time = np.arange("2024-07-08T00", "2024-07-08T18", 6, dtype="datetime64[h]")
    latitude = np.arange(69.75, -60.0, -7.5)
    longitude = np.arange(30.0, 33.0, 0.75)
    shape = (time.size, latitude.size, longitude.size)
    t2m = rng.uniform(243.5, 313.0, shape)
    d2m = np.maximum(t2m - rng.uniform(0, 15, shape), 243.5)
    variables = {"t2m": (t2m, "K"), "d2m": (d2m, "K"),
                 "skt": (t2m + rng.uniform(-10, 10, shape), "K"),
                 "tcc": (rng.uniform(0, 1, shape), "(0 - 1)")}
    xr.Dataset(
        {name: (("time", "latitude", "longitude"), v.astype(np.float32), {"units": u})
         for name, (v, u) in variables.items()},
        coords={"time": time.astype("datetime64[ns]"),
                "latitude": ("latitude", latitude, {"units": "degrees_north"}),
                "longitude": ("longitude", longitude, {"units": "degrees_east"})},
    ).to_netcdf(tmp_path / "era5.nc")

    monkeypatch.chdir(tmp_path)
    exec(readme_block("An xarray data set with Dask"), {})

    # Read back with netCDF4 itself, and the same computed from the input file's own numbers.
    with netCDF4.Dataset(tmp_path / "era5.nc") as source, \
            netCDF4.Dataset(tmp_path / "flux.nc") as written:
        assert written["F0"].dimensions == ("time", "latitude", "longitude")
        assert written["F0"].units == "W m-2"
        F0 = np.ma.getdata(written["F0"][:])
        celsius = {k: np.asarray(source[k][:], dtype=np.float64) - 273.15
                   for k in ("t2m", "d2m", "skt")}
        lat = np.asarray(source["latitude"][:])[None, :, None]
        expected = effrad.flux(celsius["t2m"], celsius["d2m"],
                               np.asarray(source["tcc"][:], dtype=np.float64), lat,
                               celsius["skt"], 0.95)
        assert np.array_equal(np.asarray(written["latitude"][:]), latitude)
    assert F0.shape == shape and np.isfinite(F0).all()
    assert (F0.view(np.int64) == expected.view(np.int64)).all()


def test_readme_example_on_a_dataframe():
    test = doctest.DocTestParser().get_doctest(readme_block("A pandas DataFrame of stations"), {},
                                               "README", str(README), 0)
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert test.examples and runner.failures == 0


def test_the_stubs_give_every_public_name_and_the_signatures():
    stub = ast.parse((pathlib.Path(effrad.__file__).parent / "__init__.pyi").read_text())
    defined = {node.name: node for node in stub.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    assigned = {target.id for node in stub.body if isinstance(node, (ast.Assign, ast.AnnAssign))
                for target in (node.targets if isinstance(node, ast.Assign) else [node.target])}
    assert set(effrad.__all__) <= set(defined) | assigned
    fields = [node.target.id for node in defined["Quantities"].body
              if isinstance(node, ast.AnnAssign)]
    assert fields == list(effrad.Quantities._fields)
    functions = [(name, defined[name], getattr(effrad, name))
                 for name in effrad.__all__ if isinstance(defined.get(name), ast.FunctionDef)]
    methods = [(f"{accessor}.{node.name}", node, getattr(getattr(effrad, accessor), node.name))
               for accessor in ("DatasetAccessor", "DataFrameAccessor")
               for node in defined[accessor].body if isinstance(node, ast.FunctionDef)]
    for name, node, function in functions + methods:
        parameters = inspect.signature(function).parameters.values()
        runtime = [(p.name, p.kind.name, p.default is not p.empty) for p in parameters]
        arguments = node.args
        stubbed = [(a.arg, "POSITIONAL_OR_KEYWORD", False) for a in arguments.args]
        for a, d in zip(arguments.args[::-1], arguments.defaults[::-1]):
            stubbed[stubbed.index((a.arg, "POSITIONAL_OR_KEYWORD", False))] = \
                (a.arg, "POSITIONAL_OR_KEYWORD", True)
        stubbed += [(a.arg, "KEYWORD_ONLY", d is not None)
                    for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
        if arguments.kwarg:
            stubbed.append((arguments.kwarg.arg, "VAR_KEYWORD", False))
        assert stubbed == runtime, name
