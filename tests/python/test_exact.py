"""effrad.flux and effrad.quantities give the program's numbers to the last bit: the worked
examples and the x87-sensitive rows of the model's own tests, random entries against the program
and against the C++ model called directly, as arrays and as scalars."""

import subprocess

import numpy as np
import pytest
from conftest import random_entries, same_bits

import effrad

H = float.fromhex

# The model tests' worked examples: entries T, Td, n, lat, T0, eps and the quantities F1, KT, KV,
# COB, KOB, F0, derived independently of the code by an exact model of the arithmetic.
WORKED_EXAMPLES = [
    ((20.0, 10.0, 0.5, 45, 25.0, 0.95),
     ("0x1.a2bcff2b8598cp+8", "0x1.d4eb3d2ab2f69p+4", "0x1.a7ef9db22d0e5p-3",
      "0x1.6666666666666p-1", "0x1.a666666666666p-1", "0x1.7f1b396c3847bp+6")),
    ((10.0, 2.0, 0.0, 60, 12.0, 0.9),
     ("0x1.6c75a46a84783p+8", "0x1.4d05545ff2f7bp+3", "0x1.02a9930be0dedp-2",
      "0x1.851eb851eb852p-1", "0x1.0000000000000p+0", "0x1.70e3c7ee031edp+6")),
    ((25.0, 18.0, 0.3, 10, 5.0, 0.97),
     ("0x1.c00bb2fe30c82p+8", "-0x1.b29f37a608b43p+6", "0x1.4a8c154c985f0p-3",
      "0x1.199999999999ap-1", "0x1.e6a7ef9db22d1p-1", "-0x1.35c86e6609548p+5")),
    ((-30.0, 50.0, 1.0, 90, 200.0, 1.0),
     ("0x1.8c60e8fbfda7dp+7", "0x1.4a70630f06585p+11", "-0x1.5810624dd2f1bp-6",
      "0x1.a3d70a3d70a3dp-1", "0x1.70a3d70a3d70cp-3", "0x1.4a5869fa2270bp+11")),
    ((50.0, -30.0, 1.0, 74, -50.0, 0.0),
     ("0x1.35267b8d9883ep+9", "-0x1.ddb49553a99adp+8", "0x1.bd70a3d70a3d7p-2",
      "0x1.999999999999ap-1", "0x1.9999999999998p-3", "-0x0p+0")),
]

# Rows of the model tests where plain double arithmetic, or another grouping of a formula, gives
# another F0: entries, the program's F0, and the F0 of the formula in double arithmetic (None
# where the row is about the order of operations only).
X87_SENSITIVE = [
    ((38.7, -6.8, 0.14, 15, 92.7, 0.56), "0x1.666f4d9307803p+8", "0x1.666f4d9307802p+8"),
    ((38.5, -24.7, 0.86, 58, -47.1, 0.99), "-0x1.1decac6058accp+8", "-0x1.1decac6058ac9p+8"),
    ((-10.5, 16.0, 0.53, 43, 132.4, 0.29), "0x1.797b492011737p+8", "0x1.797b492011732p+8"),
    ((48.4, -20.6, 0.42, 43, -12.0, 0.49), "-0x1.105d996cc4a82p+6", "-0x1.105d996cc4a79p+6"),
    ((35.6, 10.7, 0.89, 90, 41.3, 0.5), "0x1.2f199c4c197e7p+5", "0x1.2f199c4c197e6p+5"),
    ((20.0, 10.0, 0.4, 0, 25.0, 0.95), "0x1.9e65bbfa0deb8p+6", "0x1.9e65bbfa0deb7p+6"),
    ((-10.0, -15.0, 0.95, 60, -20.0, 0.8), "-0x1.d63d87ea40b0ap+2", "-0x1.d63d87ea40b10p+2"),
    ((45.6, 33.0, 0.84, 20, -43.9, 0.68), "-0x1.11e18b7ba84bep+8", "-0x1.11e18b7ba84bfp+8"),
    ((-14.5, 43.7, 0.09, 30, 81.5, 0.99), "0x1.40412b3a98314p+9", None),
    ((44.5, 26.0, 0.76, 12, 21.5, 0.17), "-0x1.1ba65c656e04cp+4", None),
    ((10.6, 11.1, 0.818, 62, -3.8, 0.76), "-0x1.8f9b361a27454p+4", None),
    ((37.2, -24.2, 0.2, 38, 1.0, 0.7), "0x1.25ca13f09c776p-3", None),
]


def columns(rows):
    return [np.array(column) for column in zip(*rows)]


def test_worked_examples_as_scalars_and_as_arrays():
    for entries, expected in WORKED_EXAMPLES:
        expected = [H(v) for v in expected]
        q = effrad.quantities(*entries)
        assert all(isinstance(v, np.float64) for v in q), entries
        assert same_bits(list(q), expected), (entries, [v.hex() for v in q])
        assert same_bits(effrad.flux(*entries), expected[5]), entries

    q = effrad.quantities(*columns([entries for entries, _ in WORKED_EXAMPLES]))
    expected = np.array([[H(v) for v in quantities] for _, quantities in WORKED_EXAMPLES])
    for k, name in enumerate(effrad.Quantities._fields):
        assert same_bits(getattr(q, name), expected[:, k]), name
    assert np.signbit(q.F0[4])  # 0 × a negative bracket is -0


def test_x87_sensitive_rows_keep_the_programs_bits():
    F0 = effrad.flux(*columns([entries for entries, _, _ in X87_SENSITIVE]))
    for (entries, exact, plain), value in zip(X87_SENSITIVE, F0):
        assert value.hex() == H(exact).hex(), entries
        if plain is not None:
            assert value != H(plain), entries
        # Scalars take the same path as array elements.
        assert effrad.flux(*entries).hex() == H(exact).hex(), entries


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
        rng.integers(-10, 101, size), rng.uniform(-60, 210, size), rng.uniform(-0.2, 1.2, size),
    )
    inside = np.all([(low <= e) & (e <= high)
                     for e, (low, high) in zip(entries, effrad.ENTRY_RANGES.values())], axis=0)
    assert 0 < inside.sum() < size
    expected = model_reference(*(e[inside] for e in entries))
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
