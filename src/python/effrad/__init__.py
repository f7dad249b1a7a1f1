"""The flux of effective radiation, computed exactly as the effrad program computes it.

The flux of effective radiation is the long-wave radiation a surface loses, in W/m². effrad
evaluates its formulas in x87 extended precision and rounds every quantity to double where the
program stores it; the same formulas in NumPy's double arithmetic give another ``F0`` (in its last
bits) for most entries. The functions here run the program's own compiled computation over NumPy
arrays, so that a table of observations or a grid gets the dialogue's numbers bit for bit.

Functions:

- :func:`flux` -- ``F0`` over arrays, with NumPy broadcasting;
- :func:`quantities` -- every intermediate quantity (``F1, KT, KV, COB, KOB, F0``);
- :func:`format_result` -- the result line's text of a flux;
- :func:`parse_real`, :func:`parse_integer` -- the dialogue's number syntax.

All of them are plain Python functions, which pickle by name: give them to Dask or
``xarray.apply_ufunc(..., dask="parallelized")``, and the workers import ``effrad`` themselves.
"""

from __future__ import annotations

from typing import NamedTuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _core

__all__ = [
    "ENTRY_RANGES",
    "Quantities",
    "Result",
    "flux",
    "format_result",
    "parse_integer",
    "parse_real",
    "quantities",
]

__version__: str = _core.__version__

#: The admissible range of each argument, inclusive, as the dialogue checks it:
#: ``{"T": (-30.0, 50.0), "Td": ..., "n": ..., "lat": ..., "T0": ..., "eps": ...}``.
ENTRY_RANGES: dict[str, tuple[float, float]] = {
    name: (lower, upper) for name, lower, upper, _ in _core.ENTRIES
}

#: What the computations return: an array, or a scalar when every argument is one.
Result = Union[NDArray[np.float64], np.float64]

_NAMES: tuple[str, ...] = tuple(name for name, _, _, _ in _core.ENTRIES)
_LATITUDE: str = next(name for name, _, _, integer in _core.ENTRIES if integer)

# Elements per chunk when an argument has to be converted to float64: seven buffers of this many
# doubles are all the memory a computation takes besides its result.
_BUFFER_SIZE = 1 << 14


class Quantities(NamedTuple):
    """Every quantity of the computation, each as the double the program stores it in."""

    F1: Result
    """Black-body emission of the air, W/m²."""
    KT: Result
    """Surface–air temperature term, W/m²."""
    KV: Result
    """Humidity factor."""
    COB: Result
    """Cloud coefficient of the 5-degree latitude band."""
    KOB: Result
    """Cloud factor."""
    F0: Result
    """Flux of effective radiation, W/m²."""


def flux(
    T: ArrayLike,
    Td: ArrayLike,
    n: ArrayLike,
    lat: ArrayLike,
    T0: ArrayLike,
    eps: ArrayLike,
    *,
    check: bool = True,
    out: NDArray[np.float64] | None = None,
) -> Result:
    """The flux of effective radiation ``F0``, W/m², bit for bit as the effrad program computes it.

    Arguments, in the dialogue's order (scalars or array-likes, broadcast together as NumPy
    broadcasts a ufunc's arguments):

    - ``T``: air temperature, °C, -30 … 50
    - ``Td``: dew point, °C, -30 … 50
    - ``n``: cloudiness, fraction of the sky, 0 … 1
    - ``lat``: latitude, whole degrees, 0 … 90
    - ``T0``: temperature of the radiating surface, °C, -50 … 200
    - ``eps``: relative emissivity of the surface, 0 … 1

    Bounds are inclusive. Every argument is read as float64: integer, boolean, float16 and float32
    arrays widen to it exactly (integers up to 2**53 in magnitude, far beyond every range); a
    dtype that does not widen exactly (complex, longdouble, object, text) is a ``TypeError``.
    ``lat`` must hold whole numbers (an integer array, or floats with integral values); anything
    else is a ``ValueError``, with or without ``check``.

    With ``check=True`` (the default) a value outside its range raises ``ValueError`` naming the
    argument, the first offending index (in that argument's own array, C order) and value, and
    how many of its values are outside. With ``check=False`` the formula is evaluated anyway: a
    latitude outside 0 … 90 takes the cloud coefficient of the nearest band (below 5 the first,
    above 74 the last), and infinities give what the arithmetic gives.

    NaN marks a missing value: an element with a NaN in any argument gives NaN, and NaN is never
    out of range.

    Returns a float64 array of the broadcast shape, or a ``numpy.float64`` when every argument is
    a scalar; with ``out`` (a writeable float64 array of the broadcast shape) the flux is written
    there and ``out`` returned. The compiled loop releases the GIL, so threads computing parts of
    an array run in parallel; memory besides the result is a few small buffers, whatever the size
    of the arrays.

    >>> import numpy as np, effrad
    >>> effrad.flux(20, 10, 0.5, 45, 25, 0.95)
    95.77658623784548
    >>> effrad.flux(np.array([20.0, -5.0]), [10, -10], [0.5, 0.3], [45, 60], [25, -8], 0.95)
    array([95.77658624, 71.02686722])
    """
    (F0,) = _compute((T, Td, n, lat, T0, eps), 1, check, out)
    return F0


def quantities(
    T: ArrayLike,
    Td: ArrayLike,
    n: ArrayLike,
    lat: ArrayLike,
    T0: ArrayLike,
    eps: ArrayLike,
    *,
    check: bool = True,
) -> Quantities:
    """Every quantity of the computation: ``Quantities(F1, KT, KV, COB, KOB, F0)``.

    The arguments, their broadcasting, dtypes, checks and NaN are those of :func:`flux`; each
    field is a float64 array of the broadcast shape (``numpy.float64`` for scalar arguments),
    bit for bit what the program stores. ``F0`` equals what :func:`flux` returns. A NaN latitude
    makes ``COB``, ``KOB`` and ``F0`` NaN; a NaN elsewhere gives NaN in the quantities that read it.

    ``F1``: black-body emission of the air, W/m²; ``KT``: surface–air temperature term, W/m²;
    ``KV``: humidity factor; ``COB``: cloud coefficient of the latitude's 5-degree band; ``KOB``:
    cloud factor; ``F0``: flux of effective radiation, W/m².
    """
    return Quantities(*_compute((T, Td, n, lat, T0, eps), 6, check))


def format_result(F0: float) -> str:
    """The flux as the result line shows it: two decimals in a field of 8 characters.

    ``format_result(95.776585903)`` is ``'   95.78'``. The rounding is the program's own, not
    Python's: half up on the double's exact value after a small lift for values stored just below
    a half, so ``format_result(0.125)`` is ``'    0.13'``; a negative zero shows ``-0.00``;
    longer numbers widen the field; NaN and the infinities are ``Nan``, ``+Inf`` and ``-Inf``.
    Takes one real number (a Python or NumPy scalar).
    """
    if isinstance(F0, (str, bytes)):
        raise TypeError(f"format_result takes a number, not {type(F0).__name__}")
    return _core.format_result(F0)


def parse_real(text: str) -> float:
    """The value of a real number written in the dialogue's syntax; ``ValueError`` otherwise.

    The syntax: an optional ``+`` or ``-``; decimal digits with an optional ``.`` and further
    digits, at least one digit in all; an optional exponent (``E`` or ``e``, an optional sign, at
    least one digit). ``'12'``, ``'-3.5'``, ``'.5'``, ``'2.5e1'`` are numbers; ``'1,5'``,
    ``'inf'``, ``'nan'``, ``'1_000'``, ``' 12'`` (the text is one token, blanks are not part of
    it) and ``''`` are not. The value is the double nearest to the decimal (ties to even); beyond
    the largest double it is an infinity of the sign, never NaN.
    """
    value = _core.parse_real(_token(text))
    if value is None:
        raise ValueError(f"not a real number in the entry syntax: {text!r}")
    return value


def parse_integer(text: str) -> int:
    """The value of an integer written in the dialogue's syntax; ``ValueError`` otherwise.

    The syntax: an optional ``+`` or ``-``, then an optional base prefix (``$``, ``x``, ``X``,
    ``0x``, ``0X``: hexadecimal; ``%``: binary; ``&``: octal; none: decimal, so ``'010'`` is ten),
    then digits of that base. ``'$2D'``, ``'0x2D'`` and ``'45'`` are all 45. The value is a signed
    32-bit integer: decimal takes -2147483648 … 2147483647; the other bases take digits below
    2**32 read as two's complement (``'$FFFFFFFF'`` is -1), and ``-`` negates modulo 2**32.
    The dialogue's latitude must also fit in 16 bits.
    """
    value = _core.parse_integer(_token(text))
    if value is None:
        raise ValueError(f"not an integer in the entry syntax: {text!r}")
    return value


# ---- The computation over arrays ------------------------------------------------------------


def _token(text: str) -> str:
    if not isinstance(text, str):
        raise TypeError(f"expected a str, not {type(text).__name__}")
    return text


def _as_input(name: str, value) -> np.ndarray:
    array = np.asarray(value)
    if array.dtype.kind not in "biuf" or not np.can_cast(array.dtype, np.float64, "safe"):
        raise TypeError(
            f"{name} must be real numbers that widen exactly to float64, not {array.dtype}"
        )
    return array


def _compute(args, outputs: int, check: bool, out=None):
    arrays = [_as_input(name, value) for name, value in zip(_NAMES, args)]
    shape = np.broadcast_shapes(*(array.shape for array in arrays))  # its message names them
    if out is None:
        results = [None] * outputs
        result_flags = [["writeonly", "allocate"]] * outputs
    else:
        if not (isinstance(out, np.ndarray) and out.dtype == np.float64 and out.shape == shape):
            raise TypeError(f"out must be a float64 array of the arguments' shape {shape}")
        results = [out]
        result_flags = [["writeonly", "no_broadcast"]]
    iterator = np.nditer(
        arrays + results,
        flags=["external_loop", "buffered", "grow_inner", "zerosize_ok"],
        op_flags=[["readonly"]] * len(arrays) + result_flags,
        op_dtypes=[np.float64] * (len(arrays) + outputs),
        casting="safe",
        buffersize=_BUFFER_SIZE,
    )
    check = bool(check)
    refused = False
    with iterator:
        results = iterator.operands[len(arrays) :]
        for chunk in iterator:
            if not _core.compute(chunk[: len(arrays)], chunk[len(arrays) :], check):
                refused = True
                break
    if refused:
        raise _refusal(arrays, check)
    if out is not None:
        return [out]
    return [result[()] if result.ndim == 0 else result for result in results]


def _refusal(arrays, check: bool) -> ValueError:
    """The error for the first argument, in the dialogue's order, that holds a refused value."""
    for (name, lower, upper, integer), array in zip(_core.ENTRIES, arrays):
        values = np.asarray(array, dtype=np.float64)
        if integer:
            not_whole = ~np.isnan(values) & ~(np.isfinite(values) & (np.trunc(values) == values))
            if not_whole.any():
                return ValueError(_describe(name, array, not_whole, "must be whole degrees"))
        if check:
            outside = (values < lower) | (values > upper)
            if outside.any():
                return ValueError(
                    _describe(name, array, outside, f"must lie within [{lower:g};{upper:g}]")
                )
    return ValueError("a value was refused")  # not reached: the compiled check agrees with these


def _describe(name: str, array: np.ndarray, refused: np.ndarray, rule: str) -> str:
    first = np.unravel_index(np.argmax(refused), refused.shape)
    value = array[first].item()
    if array.ndim == 0:
        return f"{name} {rule}: {name} = {value!r}"
    count = int(np.count_nonzero(refused))
    index = ", ".join(str(int(i)) for i in first)
    which = "1 value is" if count == 1 else f"{count} values are"
    return f"{name} {rule}: {which} not, the first {name}[{index}] = {value!r}"
