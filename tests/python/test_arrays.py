"""NumPy behaviour of effrad.flux and effrad.quantities: broadcasting, dtypes, layouts, empty
arrays, out=, and the range checks with their messages."""

import re

import numpy as np
import pytest
from conftest import random_entries, same_bits

import effrad

BASE = (20.0, 10.0, 0.5, 45, 25.0, 0.95)
NAMES = ("T", "Td", "n", "lat", "T0", "eps")


def elementwise(*args, **options):
    """The flux of every element computed on its own, from scalars."""
    arrays = np.broadcast_arrays(*map(np.asarray, args))
    flat = [effrad.flux(*(a.flat[i] for a in arrays), **options) for i in range(arrays[0].size)]
    return np.array(flat, dtype=np.float64).reshape(arrays[0].shape)


# ---- Broadcasting and layouts ------------------------------------------------------------------


def test_arguments_broadcast_like_a_ufunc():
    T = np.array([-10.0, 0.0, 20.0]).reshape(3, 1)       # (3, 1)
    lat = np.array([0, 30, 60, 90])                       # (4,)
    n = np.array([[[0.0]], [[0.9]]])                      # (2, 1, 1)
    args = (T, 5.0, n, lat, 15.0, [0.5, 0.7, 0.9, 1.0])   # a list broadcasts too
    F0 = effrad.flux(*args)
    assert F0.shape == (2, 3, 4) and F0.dtype == np.float64
    assert same_bits(F0, elementwise(*args))
    q = effrad.quantities(*args)
    assert all(v.shape == (2, 3, 4) for v in q)
    assert same_bits(q.F0, F0)
    # The cloud coefficient follows the latitude alone.
    assert same_bits(q.COB[0, 0], [0.50, 0.63, 0.76, 0.82])


def test_scalars_give_a_numpy_scalar_and_zero_dimensional_arrays_too():
    F0 = effrad.flux(*BASE)
    assert type(F0) is np.float64
    assert type(effrad.flux(*(np.array(v) for v in BASE))) is np.float64
    assert same_bits(effrad.flux(*([v] for v in BASE)), [F0])


def test_layouts_do_not_change_a_result():
    rng = np.random.default_rng(21)
    T, Td, n, lat, T0, eps = (a.reshape(20, 30) for a in random_entries(rng, 600))
    expected = effrad.flux(T, Td, n, lat, T0, eps)
    fortran = [np.asfortranarray(a) for a in (T, Td, n, lat, T0, eps)]
    assert same_bits(effrad.flux(*fortran), expected)
    transposed = [np.ascontiguousarray(a.T).T for a in (T, Td, n, lat, T0, eps)]
    assert same_bits(effrad.flux(*transposed), expected)
    reversed_ = [a[::-1, ::-2] for a in (T, Td, n, lat, T0, eps)]
    assert same_bits(effrad.flux(*reversed_), expected[::-1, ::-2])
    # Unaligned doubles: one byte into a buffer.
    raw = np.zeros(T.size * 8 + 1, dtype=np.uint8)
    unaligned = np.frombuffer(raw.data, dtype=np.float64, count=T.size, offset=1).reshape(20, 30)
    raw[1:] = T.view(np.uint8).ravel()
    assert not unaligned.flags.aligned
    assert same_bits(effrad.flux(unaligned, Td, n, lat, T0, eps), expected)


def test_empty_arrays_give_empty_results():
    assert effrad.flux([], 10.0, 0.5, 45, 25.0, 0.95).shape == (0,)
    assert effrad.flux(np.zeros((2, 0)), 10.0, 0.5, np.zeros((3, 1, 1), int), 25.0, 0.95).shape \
        == (3, 2, 0)
    q = effrad.quantities(20.0, 10.0, 0.5, np.zeros(0, dtype=np.int64), 25.0, 0.95)
    assert all(v.shape == (0,) and v.dtype == np.float64 for v in q)
    # Nothing to check in an empty array, whatever its dtype's values would be.
    assert effrad.flux(20.0, 10.0, 0.5, np.zeros(0), 25.0, 0.95).size == 0


def test_out_receives_the_flux():
    out = np.full((2, 3), 7.0)
    T = np.array([[20.0, 21.0, 22.0], [-5.0, 0.0, 5.0]])
    assert effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=out) is out
    assert same_bits(out, elementwise(T, 10.0, 0.5, 45, 25.0, 0.95))
    # A view of a larger array is written in place.
    big = np.zeros((2, 6))
    effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=big[:, ::2])
    assert same_bits(big[:, ::2], out) and not big[:, 1::2].any()
    for wrong in (np.empty(3), np.empty((2, 3), np.float32), [[0.0] * 3] * 2):
        with pytest.raises(TypeError, match="out must be a float64 array"):
            effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=wrong)


def test_shapes_that_do_not_broadcast_are_refused():
    with pytest.raises(ValueError, match="broadcast"):
        effrad.flux([20.0, 21.0], 10.0, 0.5, [45, 46, 47], 25.0, 0.95)


# ---- Dtypes ------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "dtype", [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64]
)
def test_integer_arrays_widen_exactly(dtype):
    T = np.array([-30, -7, 0, 13, 50]) if np.issubdtype(dtype, np.signedinteger) \
        else np.array([0, 7, 13, 50])
    lat = np.resize(np.array([0, 7, 44, 45, 90]), T.shape)
    args = (T.astype(dtype), T.astype(dtype) // 2, 1, lat.astype(dtype), T.astype(dtype) // 3, 1)
    as_doubles = [np.asarray(a, dtype=np.float64) for a in args]
    assert same_bits(effrad.flux(*args), effrad.flux(*as_doubles))
    assert same_bits(effrad.flux(*args), elementwise(*as_doubles))


@pytest.mark.parametrize("dtype", [np.float16, np.float32])
def test_narrow_floats_widen_exactly(dtype):
    rng = np.random.default_rng(22)
    entries = random_entries(rng, 500)
    narrow = [np.asarray(a).astype(dtype) for a in entries]
    widened = [a.astype(np.float64) for a in narrow]
    F0 = effrad.flux(*narrow)
    assert F0.dtype == np.float64
    assert same_bits(F0, effrad.flux(*widened))
    # A float32 0.1 is not the double 0.1: the widened value is used, not a decimal of it.
    assert effrad.flux(20.0, 10.0, np.float32(0.1), 45, 25.0, 0.95) \
        != effrad.flux(20.0, 10.0, 0.1, 45, 25.0, 0.95)


def test_booleans_are_zero_and_one():
    assert same_bits(effrad.flux(20.0, 10.0, [False, True], 45, 25.0, True),
                     effrad.flux(20.0, 10.0, [0.0, 1.0], 45, 25.0, 1.0))


@pytest.mark.parametrize(
    "value, kind",
    [
        (np.array([1 + 2j]), "complex128"),
        (np.array([20.0], dtype=np.longdouble), "float128"),
        (np.array(["20"]), "<U2"),
        (np.array([20.0], dtype=object), "object"),
        (np.array(["2020-01-01"], dtype="datetime64[D]"), "datetime64[D]"),
    ],
)
def test_dtypes_that_do_not_widen_exactly_are_a_type_error(value, kind):
    with pytest.raises(TypeError, match=rf"^T0 must be real numbers .* not {re.escape(kind)}$"):
        effrad.flux(20.0, 10.0, 0.5, 45, value, 0.95)


# ---- Range checks ------------------------------------------------------------------------------


def with_argument(name, value):
    args = list(BASE)
    args[NAMES.index(name)] = value
    return args


@pytest.mark.parametrize(
    "name, low, high, below, above",
    [
        ("T", -30, 50, -30.5, 50.25),
        ("Td", -30, 50, -31.0, 60.0),
        ("n", 0, 1, -0.001, 1.5),
        ("lat", 0, 90, -1, 91),
        ("T0", -50, 200, -50.5, 200.5),
        ("eps", 0, 1, -1e-300, 1.0000000000000002),
    ],
)
def test_every_range_is_inclusive_and_refuses_what_lies_outside(name, low, high, below, above):
    assert effrad.ENTRY_RANGES[name] == (low, high)
    inside = effrad.flux(*with_argument(name, np.array([low, high], dtype=np.float64)))
    assert np.isfinite(inside).all()
    for value in (below, above):
        message = f"{name} must lie within [{low};{high}]: {name} = {value!r}"
        with pytest.raises(ValueError) as error:
            effrad.flux(*with_argument(name, value))
        assert str(error.value) == message
        with pytest.raises(ValueError) as error:
            effrad.quantities(*with_argument(name, value))
        assert str(error.value) == message
        # Unchecked, the formula is evaluated.
        assert np.isfinite(effrad.flux(*with_argument(name, value), check=False))


def test_the_message_gives_the_first_index_the_value_and_how_many():
    n = np.full((3, 4), 0.5)
    n[1, 2], n[2, 0], n[2, 3] = 1.25, -0.5, np.inf
    with pytest.raises(ValueError) as error:
        effrad.flux(20.0, 10.0, n, 45, 25.0, 0.95)
    assert str(error.value) == \
        "n must lie within [0;1]: 3 values are not, the first n[1, 2] = 1.25"
    # The index is the argument's own, not that of the broadcast result.
    lat = np.array([10, 20, 95, 30], dtype=np.int16)
    with pytest.raises(ValueError) as error:
        effrad.flux(np.zeros((5, 1)), 10.0, 0.5, lat, 25.0, 0.95)
    assert str(error.value) == "lat must lie within [0;90]: 1 value is not, the first lat[2] = 95"


def test_the_first_argument_in_order_is_named_when_several_are_outside():
    with pytest.raises(ValueError, match=r"^Td must lie within \[-30;50\]: Td = 99\.0$"):
        effrad.flux(20.0, 99.0, 0.5, 45, 999.0, 2.0)


def test_nan_is_never_out_of_range():
    for name in NAMES:
        assert np.isnan(effrad.flux(*with_argument(name, np.nan))), name


def test_a_latitude_that_is_not_whole_is_refused_even_unchecked():
    for check in (True, False):
        with pytest.raises(ValueError) as error:
            effrad.flux(20.0, 10.0, 0.5, [45.0, 45.5, 46.0, 1e-9], 25.0, 0.95, check=check)
        assert str(error.value) == \
            "lat must be whole degrees: 2 values are not, the first lat[1] = 45.5"
        for value in (np.inf, -np.inf):
            with pytest.raises(ValueError, match=f"^lat must be whole degrees: lat = {value}$"):
                effrad.flux(20.0, 10.0, 0.5, value, 25.0, 0.95, check=check)
    # Whole floats are whole numbers.
    assert same_bits(effrad.flux(20.0, 10.0, 0.5, [45.0, -0.0], 25.0, 0.95),
                     effrad.flux(20.0, 10.0, 0.5, [45, 0], 25.0, 0.95))


def test_unchecked_latitudes_take_the_nearest_band():
    lat = np.array([-1, -40000, 91, 74, 75, 1000, 2**40, -(2**60)], dtype=np.int64)
    q = effrad.quantities(20.0, 10.0, 0.5, lat, 25.0, 0.95, check=False)
    assert q.COB.tolist() == [0.50, 0.50, 0.82, 0.80, 0.82, 0.82, 0.82, 0.50]
    assert same_bits(q.F0[[2, 5, 6]], effrad.flux(20.0, 10.0, 0.5, 90, 25.0, 0.95))
    assert same_bits(q.F0[[0, 1, 7]], effrad.flux(20.0, 10.0, 0.5, 0, 25.0, 0.95))


def test_infinities_unchecked_give_what_the_arithmetic_gives():
    # A surface at +inf radiates an infinite flux; the air at +inf gives inf - inf in KT: NaN.
    assert effrad.flux(20.0, 10.0, 0.5, 45, np.inf, 0.95, check=False) == np.inf
    assert np.isnan(effrad.flux(np.inf, 10.0, 0.5, 45, 25.0, 0.95, check=False))
