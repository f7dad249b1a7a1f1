"""Grids as reanalyses give them: units attributes converted in float64 by one table (for
effrad.flux and the Dataset accessor alike), float32 Kelvin giving the table mode's digits,
DataArrays joined exactly unless join= says otherwise, and what is known before computing
refused when flux is called, not halfway through a lazy computation."""

import subprocess

import dask.array as da
import numpy as np
import pytest
import xarray as xr
from conftest import same_bits

import effrad


def reanalysis(dtype, rng=None, chunks=None):
    """A 0.25° grid as ERA5 gives it: t2m, d2m, skt in K, tcc in (0 - 1), over (time, latitude,
    longitude) with fractional latitudes from north to south."""
    rng = rng or np.random.default_rng(61)
    time = np.array(["2024-07-08T00:00", "2024-07-08T12:00"], dtype="datetime64[ns]")
    latitude = np.arange(70.0, 59.75, -0.25)
    longitude = np.arange(30.0, 33.0, 0.25)
    shape = (time.size, latitude.size, longitude.size)
    t2m = rng.uniform(243.5, 313.15, shape)
    variables = {
        "t2m": (t2m, "K"),
        "d2m": (np.maximum(t2m - rng.uniform(0.0, 15.0, shape), 243.5), "K"),
        "skt": (t2m + rng.uniform(-10.0, 10.0, shape), "K"),
        "tcc": (rng.uniform(0.0, 1.0, shape), "(0 - 1)"),
    }
    ds = xr.Dataset(
        {name: (("time", "latitude", "longitude"), values.astype(dtype), {"units": units})
         for name, (values, units) in variables.items()},
        coords={"time": time, "latitude": ("latitude", latitude, {"units": "degrees_north"}),
                "longitude": ("longitude", longitude, {"units": "degrees_east"})},
    )
    return ds.chunk(chunks) if chunks else ds


def table_mode_F0(program, columns):
    """effrad --table --full over the rows of six equal-length float64 columns, each written with
    17 significant digits so that the program reads the same doubles; its F0 column, read back."""
    text = "T Td n lat T0 eps\n" + "".join(
        " ".join(f"{v:.17g}" for v in row) + "\n" for row in zip(*(c.ravel() for c in columns)))
    out = subprocess.run([program, "--table", "--full"], input=text, capture_output=True,
                         text=True, check=True).stdout.splitlines()
    header = out[0].split("\t")
    return np.array([float(line.split("\t")[header.index("F0")]) for line in out[1:]])


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("chunks", [None, {"time": 1, "latitude": 16}], ids=["numpy", "dask"])
def test_the_accessor_gives_the_table_modes_F0_on_the_values_converted_in_float64(
        program, dtype, chunks):
    ds = reanalysis(dtype, chunks=chunks)
    F0 = ds.effrad.flux(T="t2m", Td="d2m", n="tcc", lat="latitude", T0="skt", eps=0.95)
    assert F0.dims == ("time", "latitude", "longitude")
    assert (F0.chunks is not None) == (chunks is not None)
    # The same conversion written out: widened first, then K - 273.15 in float64.
    celsius = {name: ds[name].values.astype(np.float64) - 273.15 for name in ("t2m", "d2m", "skt")}
    latitude = np.broadcast_to(ds.latitude.values[None, :, None], F0.shape)
    columns = [celsius["t2m"], celsius["d2m"], ds.tcc.values.astype(np.float64), latitude,
               celsius["skt"], np.full(F0.shape, 0.95)]
    expected = table_mode_F0(program, columns).reshape(F0.shape)
    assert same_bits(F0.values, expected)
    assert same_bits(effrad.flux(*columns), expected)
    # effrad.flux on the DataArrays honours the same attributes.
    direct = effrad.flux(ds.t2m, ds.d2m, ds.tcc, ds.latitude, ds.skt, 0.95)
    assert same_bits(direct.values, expected)


# Every spelling of the table: (argument, units, the value in the argument's own unit, the value
# as written in those units).
SPELLINGS = (
    [("T", u, 20.5, 20.5) for u in ("degC", "degree_C", "degrees_C", "deg_C", "°C", "celsius",
                                    "Celsius", "degree_Celsius", "degrees_Celsius")]
    + [("T0", u, np.float64(293.65) - 273.15, 293.65)
       for u in ("K", "kelvin", "Kelvin", "degK", "degree_K", "degrees_K")]
    + [("n", u, 0.25, 0.25) for u in ("1", "", "fraction", "0-1", "(0 - 1)", "0 - 1")]
    + [("eps", u, np.float64(95.0) / 100, 95.0) for u in ("%", "percent")]
    + [("lat", u, 55.75, 55.75) for u in ("degrees_north", "degree_north", "degrees_N",
                                          "degree_N", "degN", "°N", "degrees", "degree", "°")]
    + [("Td", " K ", np.float64(283.15) - 273.15, 283.15)]  # blanks around the text
)
BASE = {"T": 20.0, "Td": 10.0, "n": 0.5, "lat": 45.0, "T0": 25.0, "eps": 0.95}


@pytest.mark.parametrize("name, units, own, written", SPELLINGS)
def test_every_spelling_converts_alike_positionally_by_keyword_and_through_the_accessor(
        name, units, own, written):
    expected = effrad.flux(**{**BASE, name: own})
    array = xr.DataArray([written], dims="station", name="v", attrs={"units": units})
    args = {**BASE, name: array}
    assert same_bits(effrad.flux(*args.values()).values, [expected])
    ds = xr.Dataset({"v": array})
    assert same_bits(ds.effrad.flux(**{**BASE, name: "v"}).values, [expected])
    assert same_bits(ds.effrad.flux(**{**BASE, name: ds["v"]}).values, [expected])


@pytest.mark.parametrize("name, units", [
    ("T", "degF"), ("T0", "degree_Fahrenheit"), ("Td", "%"), ("n", "%%"), ("n", "K"),
    ("eps", "percentage"), ("lat", "degrees_south"), ("lat", "radians"), ("T", "k"),
])
def test_other_units_are_an_error_naming_the_variable_and_its_units(name, units):
    array = xr.DataArray([1.0], dims="station", name="obs", attrs={"units": units})
    message = rf"^{name}: the units of 'obs' are '{units}'; effrad understands "
    with pytest.raises(ValueError, match=message):
        effrad.flux(**{**BASE, name: array})
    ds = xr.Dataset({"obs": array})
    with pytest.raises(ValueError, match=message):
        ds.effrad.flux(**{**BASE, name: "obs"})
    with pytest.raises(ValueError, match=message):
        ds.effrad.flux(**{**BASE, name: ds["obs"]})
    # A DataArray without a name is named by its argument.
    with pytest.raises(ValueError, match=rf"^{name}: the units of {name} are '{units}'"):
        effrad.flux(**{**BASE, name: array.rename(None)})


def grid_pair(lon_other):
    lon = np.arange(4.0)
    T = xr.DataArray(np.full((2, 4), 20.0), dims=("lat", "lon"),
                     coords={"lat": [45, 50], "lon": lon})
    n = xr.DataArray(np.full((2, 4), 0.5), dims=("lat", "lon"),
                     coords={"lat": [45, 50], "lon": lon_other})
    return T, n


@pytest.mark.parametrize("lon_other", [np.arange(1.0, 5.0), np.arange(10.0, 14.0),
                                       np.arange(4.0)[::-1]],
                         ids=["shifted", "disjoint", "reversed"])
def test_other_coordinates_are_an_error_naming_the_dimension_unless_join_says(lon_other):
    T, n = grid_pair(lon_other)
    with pytest.raises(ValueError, match=r"^T and n have other coordinates along 'lon'"):
        effrad.flux(T, 10.0, n, T.lat, 25.0, 0.95)
    common = np.intersect1d(T.lon, lon_other)
    inner = effrad.flux(T, 10.0, n, T.lat, 25.0, 0.95, join="inner")
    assert sorted(inner.lon.values) == list(common)
    outer = effrad.flux(T, 10.0, n, T.lat, 25.0, 0.95, join="outer")
    assert sorted(outer.lon.values) == sorted(np.union1d(T.lon, lon_other))
    assert int(np.isfinite(outer.values).sum()) == 2 * common.size


def test_join_is_checked_and_only_for_dataarrays():
    T, n = grid_pair(np.arange(4.0))
    with pytest.raises(ValueError, match="^join must be one of 'exact', 'inner', 'outer'"):
        effrad.flux(T, 10.0, n, T.lat, 25.0, 0.95, join="cross")
    with pytest.raises(TypeError, match="^join= lines up DataArrays"):
        effrad.flux(20.0, 10.0, 0.5, 45, 25.0, 0.95, join="inner")


def test_dask_arrays_of_unknown_chunk_sizes_are_refused_until_computed():
    x = da.from_array(np.array([0.5, 0.05, 0.2, 0.3, 0.9]), chunks=2)
    unknown = x[x > 0.1]  # 4 elements in chunks of sizes not known yet
    eps = da.from_array(np.full(4, 0.9), chunks=3)
    with pytest.raises(ValueError, match=r"^n is a Dask array of unknown chunk sizes.*"
                                         r"n\.compute_chunk_sizes\(\)"):
        effrad.flux(20.0, 10.0, unknown, 45, 25.0, eps)
    known = unknown.compute_chunk_sizes()
    F0 = effrad.flux(20.0, 10.0, known, 45, 25.0, eps).compute()
    assert same_bits(F0, effrad.flux(20.0, 10.0, [0.5, 0.2, 0.3, 0.9], 45, 25.0, 0.9))


@pytest.mark.parametrize("where", ["coordinate", "numpy", "scalar"])
def test_what_is_in_memory_is_checked_when_flux_is_called_even_for_a_lazy_result(where):
    ds = reanalysis(np.float32, chunks={"time": 1})
    lat, eps = ds.latitude, 0.95
    message = r"^lat must lie within \[-90;90\]: 1 value is not, the first lat\[latitude=95.5\]"
    if where == "coordinate":
        ds = ds.assign_coords(latitude=np.where(ds.latitude == 69.75, 95.5, ds.latitude))
        lat = ds.latitude
    elif where == "numpy":
        values = ds.latitude.values.copy()
        values[1] = 95.5
        lat = xr.DataArray(values, dims="latitude", coords={"latitude": ds.latitude})
        message = (r"^lat must lie within \[-90;90\]: 1 value is not, the first "
                   r"lat\[latitude=69.75\] = 95.5$")
    else:
        eps = 1.5
        message = r"^eps must lie within \[0;1\]: eps = 1.5$"
    with pytest.raises(effrad.EntryError, match=message):
        ds.effrad.flux(T="t2m", Td="d2m", n="tcc", lat=lat, T0="skt", eps=eps)
    with pytest.raises(effrad.EntryError):
        effrad.flux(da.from_array(np.full(3, 20.0)), 10.0, 0.5, [45, 91, 45], 25.0, eps)
