"""effrad.flux and effrad.quantities give the program's numbers to the last bit: the worked
examples and the x87-sensitive entries of tests/data with the program's output for them, random
entries against the program and against the C++ model called directly, as arrays and as
scalars."""

import pathlib
import subprocess

import numpy as np
import pytest
from conftest import random_entries, same_bits

import effrad

DATA = pathlib.Path(__file__).resolve().parents[1] / "data"


def sensitive_rows():
    """The entries whose flux depends on the x87 arithmetic to the last bit (the worked examples
    first) and the x86 program's --table --full line for each: entries, then the six quantities,
    each written with 17 significant digits, so exactly."""
    lines = (DATA / "sensitive_entries.full.tsv").read_text().splitlines()
    header = lines[0].split("\t")
    entries = header[:6]
    assert entries == list(effrad.ENTRY_RANGES)
    quantities = header[7:]
    assert quantities == list(effrad.Quantities._fields)
    rows = [[float(v) for v in line.split("\t")] for line in lines[1:]]
    inputs = [line.split(",") for line in (DATA / "sensitive_entries.csv").read_text().splitlines()
              if line and not line.startswith("#")]
    assert [[float(v) for v in fields] for fields in inputs] == [row[:6] for row in rows]
    return [(tuple(row[:6]), tuple(row[7:])) for row in rows]


ROWS = sensitive_rows()


def columns(rows):
    return [np.array(column) for column in zip(*rows)]


def test_sensitive_entries_as_scalars_and_as_arrays():
    for entries, expected in ROWS:
        q = effrad.quantities(*entries)
        assert all(isinstance(v, np.float64) for v in q), entries
        assert same_bits(list(q), expected), (entries, [v.hex() for v in q])
        assert same_bits(effrad.flux(*entries), expected[5]), entries

    q = effrad.quantities(*columns([entries for entries, _ in ROWS]))
    expected = np.array([quantities for _, quantities in ROWS])
    for k, name in enumerate(effrad.Quantities._fields):
        assert same_bits(getattr(q, name), expected[:, k]), name
    zero = [k for k, (entries, _) in enumerate(ROWS) if entries == (50, -30, 1, 74, -50, 0)]
    assert zero and np.signbit(q.F0[zero[0]])  # 0 × a negative bracket is -0


def run_table(program, rows):
    text = "\n".join(" ".join(repr(v) for v in row) for row in rows) + "\n"
    out = subprocess.run(
        [program, "--table", "--full"], input=text, capture_output=True, text=True, check=True
    ).stdout.splitlines()
    assert out[0].split("\t") == ["T", "Td", "n", "lat", "T0", "eps", "F",
                                  "F1", "KT", "KV", "COB", "KOB", "F0"]
    fields = [line.split("\t") for line in out[1:]]
    assert len(fields) == len(rows)
    return fields


@pytest.mark.parametrize("rounded", [True, False], ids=["decimals", "full-precision"])
def test_random_entries_match_the_program(program, rounded):
    rng = np.random.default_rng(11 if rounded else 12)
    size = 2000
    T, Td, n, lat, T0, eps = random_entries(rng, size)
    if not rounded:
        T, Td, T0 = rng.uniform(-30, 50, size), rng.uniform(-30, 50, size), rng.uniform(-50, 200, size)
        n, eps = rng.uniform(0, 1, size), rng.uniform(0, 1, size)
        lat = rng.uniform(-90, 90, size)  # as grids give it: the table mode takes it alike
    entries = (T, Td, n, lat, T0, eps)
    rows = [tuple(c[i].item() for c in entries) for i in range(size)]
    table = run_table(program, rows)
    # --full writes 17 significant digits: every double comes back exactly.
    expected = np.array([[float(v) for v in fields[7:]] for fields in table])

    q = effrad.quantities(*entries)
    for k, name in enumerate(effrad.Quantities._fields):
        assert same_bits(getattr(q, name), expected[:, k]), name
    assert same_bits(effrad.flux(*entries), expected[:, 5])
    for i in range(0, size, 97):
        assert same_bits(effrad.flux(*rows[i]), expected[i, 5]), rows[i]
    # The table's flux column is the result line's rounding.
    assert [effrad.format_result(v).strip() for v in q.F0] == [fields[6] for fields in table]


def test_unchecked_entries_match_the_model_called_directly(model_reference):
    # Around the ranges, with check=False: what lies inside gives the model's bits, what lies
    # outside NaN in every quantity.
    rng = np.random.default_rng(13)
    size = 3000
    entries = (
        rng.uniform(-40, 60, size), rng.uniform(-40, 60, size), rng.uniform(-0.2, 1.2, size),
        rng.uniform(-100, 100, size), rng.uniform(-60, 210, size), rng.uniform(-0.2, 1.2, size),
    )
    inside = np.all([(low <= e) & (e <= high)
                     for e, (low, high) in zip(entries, effrad.ENTRY_RANGES.values())], axis=0)
    assert 0 < inside.sum() < size
    # The model takes the latitude's band: the whole degrees below its absolute value.
    bands = np.floor(np.abs(entries[3]))
    expected = model_reference(*(e[inside] for e in entries[:3] + (bands,) + entries[4:]))
    q = effrad.quantities(*entries, check=False)
    for k, name in enumerate(effrad.Quantities._fields):
        assert same_bits(getattr(q, name)[inside], expected[k]), name
        assert np.isnan(getattr(q, name)[~inside]).all(), name


def test_chunks_of_a_long_array_with_conversions_match_the_model(model_reference):
    # Longer than a conversion buffer, with arguments of several dtypes and layouts, so that the
    # computation runs in many chunks, buffered and not.
    rng = np.random.default_rng(14)
    size = 40_000
    T, Td, n, lat, T0, eps = random_entries(rng, size)
    T = T.astype(np.float32)
    lat = lat.astype(np.int16)
    Td = np.repeat(Td, 2)[::2]  # a strided view
    eps_column = eps.reshape(-1, 1)
    F0 = effrad.flux(T.reshape(-1, 1), Td.reshape(-1, 1), n.reshape(-1, 1), lat.reshape(-1, 1),
                     T0.reshape(-1, 1), eps_column)
    expected = model_reference(T.astype(np.float64), Td, n, lat, T0, eps)[5]
    assert F0.shape == (size, 1)
    assert same_bits(F0[:, 0], expected)


def test_nan_in_any_argument_gives_nan(model_reference):
    base = [20.0, 10.0, 0.5, 45, 25.0, 0.95]
    for k, name in enumerate(("T", "Td", "n", "lat", "T0", "eps")):
        entries = list(base)
        entries[k] = np.nan
        q = effrad.quantities(*entries)
        assert np.isnan(q.F0), name
        assert np.isnan(effrad.flux(*entries)), name
        if name == "lat":
            # The quantities that do not read the latitude keep their values.
            expected = model_reference(*base)
            assert same_bits([q.F1, q.KT, q.KV], [e[()] for e in expected[:3]])
            assert np.isnan(q.COB) and np.isnan(q.KOB)
        else:
            # Those that read the NaN are NaN, the others are the model's.
            reference_entries = list(base)
            reference_entries[k] = np.nan
            expected = model_reference(*reference_entries)
            assert same_bits(list(q), [e[()] for e in expected]), name
    # Within an array, only the elements that hold a NaN.
    F0 = effrad.flux([20.0, np.nan, 20.0], 10.0, 0.5, [45.0, 45.0, np.nan], 25.0, 0.95)
    assert np.isnan(F0).tolist() == [False, True, True]
    assert same_bits(F0[0], effrad.flux(*base))
