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
    # out= follows NumPy's rules for every ufunc: what np.add refuses, flux refuses alike.
    for wrong in (np.empty(3), np.empty((2, 3), np.int64), [[0.0] * 3] * 2):
        with pytest.raises(Exception) as expected:
            np.add(T, 1.0, out=wrong)
        with pytest.raises(type(expected.value)):
            effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=wrong)
    narrow = np.empty((2, 3), np.float32)  # same_kind casting, as np.add allows it
    effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=narrow)
    assert (narrow == out.astype(np.float32)).all()


def test_out_overlapping_an_input_gives_what_separate_arrays_give():
    rng = np.random.default_rng(23)
    T, Td, _, _, _, _ = random_entries(rng, 100_000)
    buffer = rng.uniform(20.0, 30.0, 100_001)
    expected = effrad.flux(T, Td, 0.3, 45, buffer[:-1].copy(), 0.1)
    effrad.flux(T, Td, 0.3, 45, buffer[:-1], 0.1, out=buffer[1:])
    assert same_bits(buffer[1:], expected)
    # In place, and every output of quantities over the inputs it reads.
    a = np.array(T)
    effrad.flux(a, Td, 0.3, 45, 25.0, 0.1, out=a)
    assert same_bits(a, effrad.flux(T, Td, 0.3, 45, 25.0, 0.1))
    inputs = np.stack([T, Td, np.full_like(T, 0.3), np.full_like(T, 45), Td + 1, T * 0 + 0.5])
    expected = effrad.quantities(*inputs.copy())
    effrad.quantities(*inputs, out=tuple(inputs[::-1]))
    assert all(same_bits(inputs[5 - k], expected[k]) for k in range(6))


def test_where_leaves_the_other_elements_of_out():
    out = np.full(4, -1.0)
    where = np.array([True, False, True, False])
    effrad.flux([20.0, 99.0, 21.0, 99.0], 10.0, 0.5, 45, 25.0, 0.95, out=out, where=where)
    assert same_bits(out[[1, 3]], -1.0)  # not computed, so not refused either
    assert same_bits(out[[0, 2]], effrad.flux([20.0, 21.0], 10.0, 0.5, 45, 25.0, 0.95))


@pytest.mark.parametrize("masked", [False, True], ids=["plain", "masked"])
def test_where_leaves_out_elements_unread_and_without_out_gives_nan_there(masked):
    T = np.array([20.0, 99.0, 21.0, 99.0, 22.0])
    where = np.array([True, False, True, False, True])
    if masked:
        T = np.ma.masked_array(T, mask=[False, False, False, False, True])
    computed = [0, 2] if masked else [0, 2, 4]
    expected = effrad.flux(np.asarray(T)[computed], 10.0, 0.5, 45, 25.0, 0.95)
    for function, pick in ((effrad.flux, lambda r: r), (effrad.quantities, lambda r: r.F0)):
        result = pick(function(T, 10.0, 0.5, 45, 25.0, 0.95, where=where))
        assert isinstance(result, np.ma.MaskedArray) == masked
        assert same_bits(np.ma.getdata(result)[computed], expected)
        assert np.isnan(np.ma.getdata(result)[[1, 3]]).all()  # not computed, so not refused
    out = np.full(5, -1.0)
    effrad.flux(T, 10.0, 0.5, 45, 25.0, 0.95, out=out, where=where)
    assert same_bits(out[computed], expected)
    assert same_bits(out[[1, 3]], -1.0)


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
        ("lat", -90, 90, -90.5, 91),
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
        # Unchecked, NaN: neither a value of the formula beyond its range nor an error.
        assert np.isnan(effrad.flux(*with_argument(name, value), check=False))
        assert all(np.isnan(effrad.quantities(*with_argument(name, value), check=False)))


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
    assert str(error.value) == "lat must lie within [-90;90]: 1 value is not, the first lat[2] = 95"


def test_the_first_argument_in_order_is_named_when_several_are_outside():
    with pytest.raises(ValueError, match=r"^Td must lie within \[-30;50\]: Td = 99\.0$"):
        effrad.flux(20.0, 99.0, 0.5, 45, 999.0, 2.0)


def test_nan_is_never_out_of_range():
    for name in NAMES:
        assert np.isnan(effrad.flux(*with_argument(name, np.nan))), name


@pytest.mark.parametrize(
    "latitude, band",
    [(55.75, 55), (-33.9, 33), (45.0, 45), (-45.0, 45), (0.5, 0), (-0.5, 0), (-0.0, 0),
     (1e-9, 0), (89.99999999999999, 89), (90.0, 90), (-90.0, 90), (np.float32(69.75), 69)],
)
def test_a_latitude_stands_for_the_whole_degrees_below_its_absolute_value(latitude, band):
    assert same_bits(effrad.quantities(20.0, 10.0, 0.5, latitude, 25.0, 0.95),
                     effrad.quantities(20.0, 10.0, 0.5, band, 25.0, 0.95))


def test_a_latitude_beyond_the_poles_is_refused():
    with pytest.raises(ValueError) as error:
        effrad.flux(20.0, 10.0, 0.5, [45.5, -90.25, 90.0, 1e300], 25.0, 0.95)
    assert str(error.value) == \
        "lat must lie within [-90;90]: 2 values are not, the first lat[1] = -90.25"
    for value in (np.inf, -np.inf):
        with pytest.raises(ValueError, match=rf"^lat must lie within \[-90;90\]: lat = {value}$"):
            effrad.flux(20.0, 10.0, 0.5, value, 25.0, 0.95)


def test_unchecked_a_refused_value_gives_nan_and_nothing_else():
    # Latitudes beyond the poles, huge, infinite: none of them takes a band's coefficient (a
    # 16-bit conversion would wrap 2**40 to a band, 65536 + 45 to 45).
    lat = np.array([90.5, -91, 1000, 65536 + 45, 2.0**40, -(2.0**60), np.inf, -np.inf, -60.5])
    q = effrad.quantities(20.0, 10.0, 0.5, lat, 25.0, 0.95, check=False)
    assert all(np.isnan(v[:-1]).all() for v in q)
    assert same_bits(q.F0[-1], effrad.flux(20.0, 10.0, 0.5, 60, 25.0, 0.95))
    reals = np.array([[np.inf, 10.0, 0.5, 25.0, 0.95], [20.0, 10.0, 1.5, np.inf, 0.95],
                      [-31.0, 10.0, 0.5, 25.0, 0.95], [20.0, 10.0, 0.5, 25.0, -0.0]])
    F0 = effrad.flux(*reals[:, :3].T, 45, *reals[:, 3:].T, check=False)
    assert np.isnan(F0[:3]).all() and np.isfinite(F0[3])


def test_check_takes_only_a_bool():
    assert np.isnan(effrad.flux(20.0, 10.0, 2.0, 45, 25.0, 0.95, check=np.False_))
    for wrong in (None, 0, 1, "False", []):
        with pytest.raises(TypeError, match="check must be True or False"):
            effrad.flux(*BASE, check=wrong)


def test_the_loop_leaves_no_floating_point_flags_for_numpy_to_report():
    # NaN and refused values are compared in the loop; none of that is a warning of the caller's.
    with np.errstate(all="raise"):
        q = effrad.quantities([np.nan, 20.0, 99.0, np.inf, 1e308], 10.0, 0.5,
                              [45, np.nan, 45, 45, 45], 25.0, 0.95, check=False)
    assert np.isnan(q.F0).all()
