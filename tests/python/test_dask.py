"""effrad under xarray and Dask: apply_ufunc over a data set with named dimensions, chunked with
Dask, and the same on a dask.distributed cluster of two worker processes, give the bits of the
computation in one process with NumPy."""

import logging
import os
import pickle

import numpy as np
import pytest
import xarray as xr
from conftest import same_bits

import effrad


def synthetic_dataset(rng: np.random.Generator) -> xr.Dataset:
    """A small grid of a month of daily values: T, Td, n, T0 over (time, lat, lon), emissivity
    over (lat, lon), and the latitude as the coordinate of its dimension."""
    time, lat, lon = 31, 19, 24
    shape = (time, lat, lon)
    T = rng.uniform(-30, 50, shape)
    return xr.Dataset(
        {
            "T": (("time", "lat", "lon"), T),
            "Td": (("time", "lat", "lon"), T - rng.uniform(0, 20, shape).clip(max=T + 30)),
            "n": (("time", "lat", "lon"), rng.uniform(0, 1, shape).astype(np.float32)),
            "T0": (("time", "lat", "lon"), rng.uniform(-50, 200, shape)),
            "eps": (("lat", "lon"), rng.uniform(0.5, 1, (lat, lon))),
        },
        coords={
            "time": np.arange(time),
            "lat": np.arange(0, 91, 5),
            "lon": np.linspace(0, 345, lon),
        },
    )


def flux_of(ds: xr.Dataset, **kwargs) -> xr.DataArray:
    return xr.apply_ufunc(
        effrad.flux, ds["T"], ds["Td"], ds["n"], ds["lat"], ds["T0"], ds["eps"],
        dask="parallelized", output_dtypes=[np.float64], **kwargs,
    )


def expected_flux(ds: xr.Dataset) -> np.ndarray:
    """The same computation on plain NumPy arrays, broadcast by hand."""
    return effrad.flux(
        ds["T"].values, ds["Td"].values, ds["n"].values, ds["lat"].values[:, None],
        ds["T0"].values, ds["eps"].values,
    )


def test_the_package_functions_pickle_by_name():
    for function in (effrad.flux, effrad.quantities, effrad.format_result):
        data = pickle.dumps(function)
        assert b"effrad" in data and len(data) < 100  # a reference, not the code
        assert pickle.loads(data) is function


def test_apply_ufunc_with_dask_gives_the_bits_of_numpy():
    ds = synthetic_dataset(np.random.default_rng(31))
    chunked = ds.chunk({"time": 8, "lat": 10})
    F0 = flux_of(chunked)
    assert F0.dims == ("time", "lat", "lon")
    assert F0.chunks is not None  # lazy until computed
    result = F0.compute(scheduler="threads")
    assert same_bits(result.values, expected_flux(ds))
    # Unchunked, apply_ufunc hands the NumPy arrays over directly.
    assert same_bits(flux_of(ds).values, expected_flux(ds))


def test_a_refused_value_fails_the_dask_computation_with_its_message():
    ds = synthetic_dataset(np.random.default_rng(32))
    ds["n"][3, 4, 5] = 1.5
    F0 = flux_of(ds.chunk({"time": 8}))
    with pytest.raises(ValueError, match=r"^n must lie within \[0;1\]: 1 value is not"):
        F0.compute(scheduler="synchronous")
    unchecked = flux_of(ds.chunk({"time": 8}), kwargs={"check": False}).compute()
    values = unchecked.values.copy()
    assert np.isnan(values[3, 4, 5])  # the refused element alone
    values[3, 4, 5] = 0.0
    assert np.isfinite(values).all()


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # tornado, inside distributed
def test_a_local_cluster_of_two_worker_processes_gives_the_same_bits():
    distributed = pytest.importorskip("distributed")
    ds = synthetic_dataset(np.random.default_rng(33))
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
        dashboard_address=None, silence_logs=logging.ERROR,
    ) as cluster, distributed.Client(cluster) as client:
        pids = set(client.run(os.getpid).values())
        assert len(pids) == 2 and os.getpid() not in pids
        result = flux_of(ds.chunk({"time": 4})).compute()
        # Called directly on Dask-backed DataArrays: lazy until computed on the workers.
        chunked = ds.chunk({"time": 4})
        lazy = effrad.flux(chunked["T"], chunked["Td"], chunked["n"], chunked["lat"],
                           chunked["T0"], chunked["eps"])
        assert lazy.chunks is not None and lazy.name == "F0"
        direct = lazy.compute()
        imported = client.run(lambda: "effrad._core" in __import__("sys").modules)
    assert same_bits(result.values, expected_flux(ds))
    assert same_bits(direct.transpose("time", "lat", "lon").values, expected_flux(ds))
    assert any(imported.values()), "no worker computed a chunk"
