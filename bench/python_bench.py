"""effrad.flux over 10 million elements against the same formula in NumPy double arithmetic.

Usage: /usr/bin/python3 bench/python_bench.py [--size N] [--repeat R]
with the package importable: installed with pip, or built in Release and found on PYTHONPATH:

    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DEFFRAD_PYTHON=ON
    cmake --build build-release --target effrad_python -j2
    PYTHONPATH=build-release/python /usr/bin/python3 bench/python_bench.py

Prints, for each way of computing: the best wall-clock and processor times of R runs (on a
machine shared with other work the processor time of one thread is the steadier figure; two
threads show in the wall-clock time), and the memory it allocated at its peak beyond its inputs
(NumPy reports its arrays to tracemalloc), in MiB next to the result array's own size. Then how
many of the NumPy formula's results differ from the program's, and whether the goal is met:
effrad.flux on float64 arrays within 0.30 s of processor time and below the NumPy formula's (as
usually written, with ``**``) in the same run. Exits with 1 when it is not.
"""

from __future__ import annotations

import argparse
import sys
import time
import tracemalloc
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import effrad

MIB = 1024 * 1024

# The cloud coefficients of the 5-degree latitude bands, as the anchors' NumPy code writes them.
CLOUD_TABLE = np.array(
    [0.50, 0.52, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65, 0.68, 0.70, 0.72, 0.74, 0.76, 0.78, 0.80, 0.82]
)


def numpy_flux(T, Td, n, lat, T0, eps):
    """The formula in double arithmetic, as NumPy code writes it: powers with ``**``."""
    F1 = 5.67e-8 * (T + 273.15) ** 4
    KT = 5.67e-8 * ((T0 + 273.15) ** 4 - (T + 273.15) ** 4)
    KV = 0.264 - 0.0057 * Td
    KOB = 1.0 - CLOUD_TABLE[np.minimum(lat // 5, 15)] * n**2
    return (KV * F1 * KOB + KT) * eps


def numpy_flux_multiplied(T, Td, n, lat, T0, eps):
    """The same with every power multiplied out and one fourth power shared, NumPy's fastest."""
    t = T + 273.15
    t0 = T0 + 273.15
    t4 = t * t
    t4 *= t4
    t04 = t0 * t0
    t04 *= t04
    F1 = t4 * 5.67e-8
    KT = (t04 - t4) * 5.67e-8
    KV = 0.264 - Td * 0.0057
    KOB = 1.0 - n * n * CLOUD_TABLE[np.minimum(lat // 5, 15)]
    return (KV * F1 * KOB + KT) * eps


def flux_on_two_threads(T, Td, n, lat, T0, eps):
    """effrad.flux over the two halves at once, into one result: the loop releases the GIL."""
    out = np.empty(np.broadcast_shapes(*(np.shape(a) for a in (T, Td, n, lat, T0, eps))))
    half = out.shape[0] // 2
    parts = [slice(0, half), slice(half, None)]

    def compute(part):
        effrad.flux(*(a[part] if np.ndim(a) else a for a in (T, Td, n, lat, T0, eps)),
                    out=out[part])

    with ThreadPoolExecutor(2) as pool:
        list(pool.map(compute, parts))
    return out


def entries(size: int, rng: np.random.Generator, real=np.float64):
    return (
        rng.uniform(-30, 50, size).astype(real),
        rng.uniform(-30, 50, size).astype(real),
        rng.uniform(0, 1, size).astype(real),
        rng.integers(0, 91, size, dtype=np.int64),
        rng.uniform(-50, 200, size).astype(real),
        rng.uniform(0, 1, size).astype(real),
    )


def measure(function, args, repeat: int):
    """The best wall-clock and processor times of `repeat` runs, the peak allocation (MiB) of one
    more run, and its result."""
    result = function(*args)  # the first run pays for the pages of a new process
    wall = cpu = float("inf")
    for _ in range(repeat):
        del result
        start_wall, start_cpu = time.perf_counter(), time.process_time()
        result = function(*args)
        cpu = min(cpu, time.process_time() - start_cpu)
        wall = min(wall, time.perf_counter() - start_wall)
    del result
    tracemalloc.start()
    result = function(*args)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    return wall, cpu, peak / MIB, result


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    options = parser.parse_args()
    size = options.size
    rng = np.random.default_rng(2024)
    doubles = entries(size, rng)
    singles = entries(size, rng, np.float32)
    scalars_but_T = (doubles[0], 10.0, 0.5, 45, 25.0, 0.95)

    output = size * 8 / MIB
    print(f"effrad {effrad.__version__}, NumPy {np.__version__}: {size:,} elements, "
          f"best of {options.repeat}; the result array is {output:.1f} MiB")
    print(f"{'computation':<44} {'wall s':>7} {'CPU s':>7} {'peak MiB':>9}")
    runs = [
        ("effrad.flux, float64 arrays, int64 lat", effrad.flux, doubles),
        ("effrad.flux, float32 arrays (widened)", effrad.flux, singles),
        ("effrad.flux, T an array, the rest scalars", effrad.flux, scalars_but_T),
        ("effrad.flux, check=False",
         lambda *a: effrad.flux(*a, check=False), doubles),
        ("effrad.flux, two threads over halves", flux_on_two_threads, doubles),
        ("NumPy double formula, float64 arrays", numpy_flux, doubles),
        ("NumPy double formula, powers multiplied out", numpy_flux_multiplied, doubles),
    ]
    mask = rng.random(size) < 0.01
    masked = tuple(np.ma.masked_array(a, mask=mask) for a in doubles)
    runs.insert(4, ("effrad.flux, masked arrays (1% masked)", effrad.flux, masked))
    try:
        import dask.array as da
        import xarray as xr
    except ImportError:
        pass
    else:
        labelled = tuple(xr.DataArray(a, dims="x") for a in doubles)
        lazy = tuple(da.from_array(a, chunks=size // 10) for a in doubles)
        runs.insert(5, ("effrad.flux, xarray DataArrays", effrad.flux, labelled))
        runs.insert(6, ("effrad.flux, Dask, 10 chunks, 2 threads",
                        lambda *a: effrad.flux(*a).compute(scheduler="threads", num_workers=2),
                        lazy))
    results, cpus = {}, {}
    for name, function, args in runs:
        wall, cpus[name], peak, results[name] = measure(function, args, options.repeat)
        print(f"{name:<44} {wall:7.3f} {cpus[name]:7.3f} {peak:9.1f}")

    exact = results[runs[0][0]]
    plain = results[runs[-2][0]]
    differ = int(np.count_nonzero(exact != plain))
    print(f"NumPy's double F0 differs from the program's in {differ:,} of {size:,} elements "
          f"({differ / size:.1%}); largest difference {np.max(np.abs(exact - plain)):.3g} W/m²")
    ours, numpy_cpu = cpus[runs[0][0]], cpus[runs[-2][0]]
    met = ours <= 0.30 and ours < numpy_cpu
    print(f"goal: effrad.flux {ours:.3f} s CPU <= 0.30 s and < the NumPy formula's "
          f"{numpy_cpu:.3f} s (hand-multiplied: {cpus[runs[-1][0]]:.3f} s): {'met' if met else 'NOT MET'}")
    sys.exit(0 if met or size != 10_000_000 else 1)


if __name__ == "__main__":
    main()
