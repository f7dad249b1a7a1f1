"""effrad.flux and effrad.quantities on labelled and lazy arrays: xarray DataArrays broadcast by
dimension name with their coordinates kept, Dask arrays kept lazy with errors at their global
index, masked arrays and pandas' nullable columns with their masks, the Dataset accessor, and the
caller's floating-point mode."""

import ctypes
import ctypes.util
import pickle
import platform

import dask.array as da
import numpy as np
import pandas as pd
import pytest
import xarray as xr
from conftest import random_entries, same_bits

import effrad


def grid(rng, lat=np.arange(0, 90, 10), lon=np.linspace(-170.0, 170.0, 13)):
    """T, Td, n over a non-square (lat, lon) grid with a 1-D latitude coordinate."""
    shape = (lat.size, lon.size)
    coords = {"lat": lat, "lon": lon}
    T = xr.DataArray(rng.uniform(-30, 50, shape), dims=("lat", "lon"), coords=coords)
    Td = xr.DataArray(rng.uniform(-30, 50, shape), dims=("lat", "lon"), coords=coords)
    # n over (lon, lat): the other order, lined up by name.
    n = xr.DataArray(rng.uniform(0, 1, shape[::-1]), dims=("lon", "lat"), coords=coords)
    return T, Td, n


def test_a_non_square_grid_broadcasts_by_dimension_name():
    T, Td, n = grid(np.random.default_rng(41))
    F0 = effrad.flux(T, Td, n, T.lat, 25, 0.95)
    expected = xr.apply_ufunc(effrad.flux, T, Td, n, T.lat, 25, 0.95)
    assert isinstance(F0, xr.DataArray) and F0.dims == ("lat", "lon")
    assert same_bits(F0.values, expected.values)
    assert same_bits(F0.values, effrad.flux(T.values, Td.values, n.values.T,
                                            T.lat.values[:, None], 25, 0.95))
    xr.testing.assert_identical(F0.coords.to_dataset(), T.coords.to_dataset())
    assert F0.name == "F0" and F0.attrs == {"units": "W m-2",
                                           "long_name": "flux of effective radiation"}
    q = effrad.quantities(T, Td, n, T.lat, 25, 0.95)
    assert [v.name for v in q] == list(effrad.Quantities._fields)
    assert [v.attrs["units"] for v in q] == ["W m-2", "W m-2", "1", "1", "1", "W m-2"]
    assert same_bits(q.F0.values, F0.values)
    # Lined up by coordinates as the keyword says: a shifted n covers part of the grid only.
    shifted = n.isel(lat=slice(2, None))
    part = effrad.flux(T, Td, shifted, T.lat, 25, 0.95, join="inner")
    assert same_bits(part.values, F0.values[2:]) and (part.lat == T.lat[2:]).all()
    whole = effrad.flux(T, Td, shifted, T.lat, 25, 0.95, join="outer")
    assert np.isnan(whole.values[:2]).all() and same_bits(whole.values[2:], F0.values[2:])


def test_numpy_arrays_do_not_mix_with_dataarrays():
    T, Td, n = grid(np.random.default_rng(42))
    with pytest.raises(TypeError, match="^n is neither a DataArray nor a scalar"):
        effrad.flux(T, Td, n.values, T.lat, 25, 0.95)
    with pytest.raises(TypeError, match="out= and where= are for NumPy arrays"):
        effrad.flux(T, Td, n, T.lat, 25, 0.95, out=np.empty(T.shape))


def test_the_error_of_a_dataarray_names_the_coordinates():
    T, Td, n = grid(np.random.default_rng(43))
    n.loc[{"lat": 30, "lon": n.lon[4]}] = 1.5
    with pytest.raises(effrad.EntryError) as error:
        effrad.flux(T, Td, n, T.lat, 25, 0.95)
    assert str(error.value) == \
        f"n must lie within [0;1]: 1 value is not, the first n[lat=30, lon={n.lon.item(4)!r}] = 1.5"
    assert error.value.coordinates == {"lat": 30, "lon": n.lon.item(4)}
    # A latitude beyond the pole on a grid: named by its one coordinate.
    lat = xr.DataArray([90.25, 45.0], dims="lat", coords={"lat": [90.25, 45.0]})
    with pytest.raises(ValueError, match=r"^lat must lie within \[-90;90\]: 1 value is not, the "
                                         r"first lat\[lat=90.25\] = 90.25$"):
        effrad.flux(20, 10, 0.5, lat, 25, 0.95)
    with pytest.raises(ValueError, match=r"^eps must lie within \[0;1\]: eps = 1.5$"):
        effrad.flux(20, 10, 0.5, lat[1:], 25, 1.5)  # a scalar beside a DataArray
    unchecked = effrad.flux(20, 10, 0.5, lat, 25, 0.95, check=False)
    assert np.isnan(unchecked[0]) and same_bits(unchecked[1], effrad.flux(20, 10, 0.5, 45, 25, 0.95))


def test_dask_arrays_stay_lazy_and_give_the_bits_of_numpy():
    entries = random_entries(np.random.default_rng(44), 1000)
    lazy = [da.from_array(np.asarray(e).reshape(40, 25), chunks=(16, 10)) for e in entries]
    F0 = effrad.flux(*lazy[:3], 45, *lazy[4:])
    assert isinstance(F0, da.Array) and F0.chunks == lazy[0].chunks
    expected = effrad.flux(*(np.asarray(e).reshape(40, 25) for e in entries[:3]), 45,
                           *(np.asarray(e).reshape(40, 25) for e in entries[4:]))
    assert same_bits(F0.compute(scheduler="threads"), expected)
    q = effrad.quantities(*lazy)
    assert all(isinstance(v, da.Array) for v in q)
    computed = da.compute(*q, scheduler="synchronous")
    numpy_q = effrad.quantities(*(np.asarray(e).reshape(40, 25) for e in entries))
    assert all(same_bits(a, b) for a, b in zip(computed, numpy_q))
    # Inside a DataArray, lazy too, with its coordinates.
    T, Td, n = grid(np.random.default_rng(45))
    chunked = effrad.flux(T.chunk({"lon": 5}), Td, n, T.lat, 25, 0.95)
    assert chunked.chunks is not None
    assert same_bits(chunked.compute().values, effrad.flux(T, Td, n, T.lat, 25, 0.95).values)


def test_a_dask_error_names_the_global_index_not_the_one_within_the_chunk():
    n = np.full(40, 0.5)
    n[20] = 1.5
    with pytest.raises(effrad.EntryError) as error:
        effrad.flux(20.0, 10.0, da.from_array(n, chunks=16), 45, 25.0, 0.95).compute()
    assert str(error.value) == \
        "n must lie within [0;1]: 1 value in the chunk n[16:32] is not, the first n[20] = 1.5"
    assert error.value.index == (20,)
    # Whole through a pickle, as a worker process sends it back.
    copy = pickle.loads(pickle.dumps(error.value))
    assert (str(copy), copy.argument, copy.value, copy.index) == (str(error.value), "n", 1.5, (20,))
    # And by coordinates inside a DataArray.
    labelled = xr.DataArray(n, dims="time", coords={"time": np.arange(100, 140)}).chunk(16)
    with pytest.raises(ValueError, match=r"the first n\[time=120\] = 1.5$"):
        effrad.flux(20.0, 10.0, labelled, 45, 25.0, 0.95).compute()


def test_a_masked_array_keeps_its_mask_and_its_masked_values_are_not_checked():
    T = np.ma.masked_array([20.0, 999.0, 21.0, 22.0], mask=[False, True, False, False])
    lat = np.ma.masked_array([45, 45, -7, 60], mask=[False, False, True, False])
    F0 = effrad.flux(T, 10.0, 0.5, lat, 25.0, 0.95)
    assert isinstance(F0, np.ma.MaskedArray)
    assert F0.mask.tolist() == [False, True, True, False]
    assert same_bits(F0.compressed(), effrad.flux([20.0, 22.0], 10.0, 0.5, [45, 60], 25.0, 0.95))
    q = effrad.quantities(T, 10.0, 0.5, lat, 25.0, 0.95)
    assert all(v.mask.tolist() == [False, True, True, False] for v in q)
    # What is not masked is still checked.
    with pytest.raises(ValueError, match=r"^T must lie within \[-30;50\]: 1 value is not, the "
                                         r"first T\[3\] = 60.0$"):
        effrad.flux(np.ma.masked_array([20.0, 999.0, 21.0, 60.0], mask=[0, 1, 0, 0]), 10.0, 0.5,
                    45, 25.0, 0.95)


def test_pandas_series_keep_their_index_and_pd_na_is_masked():
    index = pd.Index([10, 20, 30], name="station")
    T = pd.Series([20.0, 21.0, 22.0], index=index)
    lat = pd.Series([45, None, 60], index=index, dtype="Int64")
    n = pd.Series([0.5, 0.2, pd.NA], index=index, dtype="Float64")
    F0 = effrad.flux(T, 10.0, n, lat, 25.0, 0.95)
    assert isinstance(F0, pd.Series) and F0.name == "F0" and F0.index.equals(index)
    assert str(F0.dtype) == "Float64" and F0.isna().tolist() == [False, True, True]
    assert same_bits(F0[10], effrad.flux(20.0, 10.0, 0.5, 45, 25.0, 0.95))
    plain = effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95)
    assert plain.dtype == np.float64 and plain.index.equals(index)
    # Series line up by their index; the error names the label.
    shuffled = pd.Series([1.5, 0.5, 0.5], index=pd.Index([30, 10, 20], name="station"))
    with pytest.raises(ValueError, match=r"the first n\.loc\[30\] = 1.5$"):
        effrad.flux(T, 10.0, shuffled, 45, 25.0, 0.95)


def dataset(rng):
    T, Td, n = grid(rng)
    return xr.Dataset({"t2m": (T + 273.15).assign_attrs(units="K"),
                       "d2m": (Td + 273.15).assign_attrs(units="K"),
                       "tcc": (n * 100).assign_attrs(units="%"),
                       "T0": T.copy().assign_attrs(units="degC"),
                       "eps": xr.full_like(T, 0.95)})


def test_the_dataset_accessor_finds_the_arguments_and_converts_their_units():
    ds = dataset(np.random.default_rng(46))
    F0 = ds.effrad.flux(T="t2m", Td="d2m", n="tcc")
    expected = effrad.flux(ds.t2m - 273.15, ds.d2m - 273.15, ds.tcc / 100, ds.lat, ds.T0, ds.eps)
    assert F0.name == "F0" and same_bits(F0.values, expected.values)
    renamed = ds.rename(t2m="T", d2m="Td", tcc="n")
    assert same_bits(renamed.effrad.flux().values, F0.values)
    assert same_bits(ds.effrad.quantities(T="t2m", Td="d2m", n="tcc", eps=0.95).F0.values,
                     F0.values)
    for call, message in [
        (lambda: ds.effrad.flux(Td="d2m", n="tcc", T0="T0"), "^T: the Dataset has no variable 'T'"),
        (lambda: ds.effrad.flux(T="t2m", Td="d2m", n="t2m"), "^n: the units of 't2m' are 'K'"),
        (lambda: ds.assign(T0=ds.T0.assign_attrs(units="degF")).effrad.flux(
            T="t2m", Td="d2m", n="tcc"), "^T0: the units of 'T0' are 'degF'"),
    ]:
        with pytest.raises(ValueError, match=message):
            call()
    with pytest.raises(TypeError, match="no argument temperature"):
        ds.effrad.flux(temperature="t2m")


def fenv():
    """Reads and writes the floating-point environment through the C library (fegetenv and
    fesetenv); on x86-64 its first two bytes are the x87 control word."""
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    return libm


@pytest.mark.skipif(platform.machine() not in ("x86_64", "AMD64", "i686"), reason="x87 only")
def test_the_callers_floating_point_mode_changes_no_bit():
    entries = random_entries(np.random.default_rng(47), 200_000)
    clean = effrad.quantities(*entries)
    libm = fenv()
    saved = ctypes.create_string_buffer(64)
    assert libm.fegetenv(saved) == 0
    changed = ctypes.create_string_buffer(saved.raw, 64)
    changed[0:2] = (0x027F).to_bytes(2, "little")  # 53-bit precision, as some libraries set it
    try:
        assert libm.fesetenv(changed) == 0
        assert libm.fesetround(0x800) == 0  # and rounding upwards, x87 and SSE
        after = ctypes.create_string_buffer(64)
        libm.fegetenv(after)
        assert after.raw[0:2] == (0x0A7F).to_bytes(2, "little")  # the mode is in place
        q = effrad.quantities(*entries)
        F0 = effrad.flux(*entries)
        libm.fegetenv(after)
        assert after.raw[0:2] == (0x0A7F).to_bytes(2, "little")  # and the caller's again after
    finally:
        libm.fesetenv(saved)
    assert all(same_bits(a, b) for a, b in zip(q, clean))
    assert same_bits(F0, clean.F0)
