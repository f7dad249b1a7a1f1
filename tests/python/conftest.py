"""Shared helpers of the Python tests. They run through ctest (ctest -L python), which builds the
module with -DEFFRAD_PYTHON=ON and sets PYTHONPATH and the paths of the programs used here."""

import os
import subprocess

import numpy as np
import pytest


def _program(variable: str) -> str:
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set: run these tests through ctest -L python")
    return path


@pytest.fixture(scope="session")
def model_reference():
    """The C++ model called directly: a function of six sequences of entries (T, Td, n, lat, T0,
    eps) giving the six quantities as float64 arrays, computed without any check."""
    path = _program("EFFRAD_MODEL_REFERENCE")

    def compute(T, Td, n, lat, T0, eps):
        columns = np.broadcast_arrays(*map(np.asarray, (T, Td, n, lat, T0, eps)))
        lines = []
        for t, td, nn, gs, t0, d in zip(*(c.ravel() for c in columns)):
            reals = [float.hex(float(v)) for v in (t, td, nn, t0, d)]
            lines.append(" ".join(reals[:3] + [str(int(gs))] + reals[3:]))
        text = subprocess.run(
            [path], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True
        ).stdout
        rows = [[float.fromhex(v) for v in line.split()] for line in text.splitlines()]
        assert len(rows) == len(lines)
        shape = columns[0].shape
        return [np.array([row[k] for row in rows]).reshape(shape) for k in range(6)]

    return compute


@pytest.fixture(scope="session")
def program():
    """The path of the effrad program."""
    return _program("EFFRAD_BINARY")


def same_bits(actual, expected) -> bool:
    """Equal as float64 bit patterns, element by element (`expected` broadcast to the shape of
    `actual`); any NaN equals any NaN."""
    a = np.asarray(actual, dtype=np.float64)
    e = np.asarray(expected, dtype=np.float64)
    if np.broadcast_shapes(a.shape, e.shape) != a.shape:
        return False
    e = np.broadcast_to(e, a.shape)
    both_nan = np.isnan(a) & np.isnan(e)
    return bool(np.all(both_nan | (a.view(np.int64) == e.view(np.int64))))


def random_entries(rng: np.random.Generator, size: int):
    """Admissible entries: the reals drawn in their ranges, rounded to a few decimals as people
    write them, and whole latitudes."""
    return (
        np.round(rng.uniform(-30, 50, size), 2),
        np.round(rng.uniform(-30, 50, size), 2),
        np.round(rng.uniform(0, 1, size), 3),
        rng.integers(0, 91, size),
        np.round(rng.uniform(-50, 200, size), 2),
        np.round(rng.uniform(0, 1, size), 3),
    )


def describe(*entries) -> str:
    return " ".join(repr(v) for v in entries)


