"""The flux of effective radiation, computed exactly as the effrad program computes it.

The flux of effective radiation is the long-wave radiation a surface loses, in W/m². effrad
evaluates its formulas in x87 extended precision and rounds every quantity to double where the
program stores it; the same formulas in NumPy's double arithmetic give another ``F0`` (in its last
bits) for most entries. The functions here run the program's own compiled computation over
arrays, so that a table of observations or a grid gets the dialogue's numbers bit for bit.

Functions:

- :func:`flux` -- ``F0`` over arrays: NumPy (masked too), pandas, xarray and Dask;
- :func:`quantities` -- every intermediate quantity (``F1, KT, KV, COB, KOB, F0``);
- ``Dataset.effrad.flux()``, ``Dataset.effrad.quantities()`` -- the same over the variables of
  an xarray data set, found by name (see :class:`DatasetAccessor`);
- ``DataFrame.effrad.flux()``, ``DataFrame.effrad.quantities()`` -- over the columns of a pandas
  DataFrame, found by name as the table mode finds them (see :class:`DataFrameAccessor`);
- :func:`format_result` -- the result line's text of a flux;
- :func:`parse_real`, :func:`parse_integer` -- the dialogue's number syntax.

:func:`flux` and :func:`quantities` run two real NumPy ufuncs, ``effrad.ufuncs.flux`` (6 inputs,
1 output) and ``effrad.ufuncs.quantities`` (6 inputs, 6 outputs), whose loop is compiled: it sets
the arithmetic's mode for itself, releases the GIL, and gives NaN for a refused value. The
functions add what a ufunc cannot: the choice between an error and NaN (``check``), the messages,
units, and the dispatch on the kind of array. Everything pickles by name: give it to Dask, and the
workers import ``effrad`` themselves.

Importing effrad imports NumPy alone; pandas, xarray and Dask are imported by the caller, and
the accessors ``ds.effrad`` and ``df.effrad`` exist as soon as xarray or pandas is imported,
before effrad or after it.
"""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _accessors, _core, _numpy
from ._accessors import DataFrameAccessor, DatasetAccessor
from ._errors import EntryError, Place
from ._numpy import DESCRIPTIONS, FLUX, QUANTITIES, Kind, module_type

# typing costs a tenth of NumPy's import, and only type checkers need it: they read
# __init__.pyi, and the annotations here stay text.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any

    from numpy.typing import ArrayLike, NDArray

__all__ = [
    "DataFrameAccessor",
    "DatasetAccessor",
    "ENTRY_RANGES",
    "EntryError",
    "Quantities",
    "Result",
    "flux",
    "format_result",
    "parse_integer",
    "parse_real",
    "quantities",
    "ufuncs",
]

__version__: str = _core.__version__

# The public classes are effrad's, wherever they are defined (for their repr and for pickle).
for _public in (EntryError, DatasetAccessor, DataFrameAccessor):
    _public.__module__ = __name__

#: The admissible range of each argument, inclusive, as values of data are checked:
#: ``{"T": (-30.0, 50.0), "Td": ..., "n": ..., "lat": (-90.0, 90.0), "T0": ..., "eps": ...}``.
ENTRY_RANGES: dict[str, tuple[float, float]] = {
    name: (lower, upper) for name, lower, upper in _core.ENTRIES
}


def __getattr__(name: str):
    # Result: what the computations return for NumPy arguments, an array, or a scalar when every
    # argument is one (for masked, pandas, xarray and Dask arguments: the same kind of object).
    # Made on first use, so that importing effrad does not import typing.
    if name == "Result":
        from typing import Union

        result = Union["NDArray[np.float64]", np.float64]
        globals()["Result"] = result
        return result
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


_Ufuncs = namedtuple("_Ufuncs", ["flux", "quantities"])


#: The compiled NumPy ufuncs themselves: ``ufuncs.flux`` and ``ufuncs.quantities``. They take
#: float64 (NumPy casts what widens safely), give NaN where a value is refused and never raise
#: for one; ``where=`` follows NumPy's rule (without ``out=`` the elements it leaves out are
#: uninitialised). :func:`flux` and :func:`quantities` are the checked, labelled interface.
ufuncs = _Ufuncs(_core.flux, _core.quantities)

#: Every quantity of the computation, each as the double the program stores it in:
#: ``Quantities(F1, KT, KV, COB, KOB, F0)``.
Quantities = namedtuple("Quantities", QUANTITIES.outputs)
Quantities.__doc__ = ("Every quantity of the computation, each as the double the program stores "
                      "it in: " + "; ".join(f"``{name}``, {DESCRIPTIONS[name][0]}"
                                            for name in Quantities._fields) + ".")
for _name in Quantities._fields:
    getattr(Quantities, _name).__doc__ = f"{DESCRIPTIONS[_name][0].capitalize()}, " \
                                         f"{DESCRIPTIONS[_name][1]}."


def flux(
    T: ArrayLike,
    Td: ArrayLike,
    n: ArrayLike,
    lat: ArrayLike,
    T0: ArrayLike,
    eps: ArrayLike,
    *,
    check: bool = True,
    out: NDArray[np.float64] | tuple[NDArray[np.float64]] | None = None,
    where: ArrayLike = True,
    join: str = "exact",
) -> Any:
    """The flux of effective radiation ``F0``, W/m², bit for bit as the effrad program computes it.

    Arguments, in the dialogue's order:

    - ``T``: air temperature, °C, -30 … 50
    - ``Td``: dew point, °C, -30 … 50
    - ``n``: cloudiness, fraction of the sky, 0 … 1
    - ``lat``: latitude, degrees north, -90 … 90
    - ``T0``: temperature of the radiating surface, °C, -50 … 200
    - ``eps``: relative emissivity of the surface, 0 … 1

    Bounds are inclusive. A latitude is any real from -90 to 90, as grids and station networks
    give it; it stands for the cloud band of the whole degrees below its absolute value (55.75 for
    55, -33.9 for 33), so whole degrees give what the dialogue gives.

    What the arguments may be, and what comes back:

    - NumPy arrays and scalars: a ufunc's broadcasting, ``out=`` and ``where=`` (``out`` may
      overlap the inputs; without ``out=``, NaN where ``where`` is False). Every argument is read
      as float64: integer, boolean, float16 and float32 arrays widen to it exactly; a dtype that
      does not (complex, longdouble, object, text, dates) is a ``TypeError``. A float64 array, or
      ``numpy.float64`` when every argument is a scalar.
    - Masked arrays (``numpy.ma``): the masks are combined; a masked element is neither computed
      nor checked, and is masked in the result; ``where=`` and ``out=`` as for arrays.
    - pandas Series (the others scalars or Series): lined up by their index (an outer join; a
      missing value is NaN); nullable ``Int64``, ``Float64`` … columns read ``pd.NA`` as a masked
      element. A Series named ``F0`` with the index; ``Float64`` when an argument was nullable.
      For the columns of a DataFrame see ``DataFrame.effrad.flux()``.
    - xarray DataArrays (the others scalars or DataArrays): broadcast by dimension name; their
      ``units`` attributes converted (see below); lined up by their coordinates as
      ``join`` says: ``"exact"`` (the default, as ``xarray.apply_ufunc``'s) refuses other
      coordinates along a dimension, naming it; ``"inner"`` takes the common ones, ``"outer"``
      all of them (NaN where one lacks a value). A DataArray with those coordinates, named
      ``F0``, with attributes ``units`` (``W m-2``) and ``long_name``. For the variables of a
      Dataset see ``Dataset.effrad.flux()``.
    - Dask arrays, bare or inside DataArrays: nothing is computed; the result is a Dask array (or
      a DataArray holding one) whose chunks compute to the same bits as NumPy would give. Chunks
      of unknown sizes are refused (``compute_chunk_sizes()`` first). What is in memory already
      (a coordinate, a scalar, a NumPy array) is checked at once, so a lazy result never fails
      halfway through a computation for a reason known at the start.

    A DataArray's ``units`` attribute is converted in float64 (a float32 grid is widened first):
    ``K``, ``kelvin`` (…) minus 273.15 and ``degC``, ``celsius``, ``degree_Celsius`` (…) as they
    are for ``T``, ``Td`` and ``T0``; ``%``, ``percent`` divided by 100 and ``1``, ``(0 - 1)``,
    ``fraction`` as they are for ``n`` and ``eps``; ``degrees_north``, ``degree_north``,
    ``degrees_N`` (…) for ``lat``. Any other ``units`` is a ``ValueError`` naming the variable and
    its units; without the attribute a DataArray is taken in the argument's own unit.

    With ``check=True`` (the default) a refused value raises :class:`EntryError` (a
    ``ValueError``) naming the argument, its rule, where it is and its value: its index in the
    argument's own whole array (under Dask too, with the chunk where it was found), or its labels
    for a DataArray or a Series (text, tuples of a MultiIndex, times as ``2024-07-08T12:00``), and
    how many values of the argument are refused::

        n must lie within [0;1]: 3 values are not, the first n[1, 2] = 1.25
        lat must lie within [-90;90]: 1 value is not, the first lat[lat=91.5] = 91.5

    With ``check=False`` a refused value gives NaN, in that element only. ``check`` is a bool.

    NaN marks a missing value: an element with a NaN in any argument gives NaN, and NaN is never
    refused. The computation's own arithmetic mode (the x87 unit at 64-bit precision, rounding to
    nearest) is set for the compiled loop and the caller's restored after it, so no mode the caller
    left changes a bit. The loop releases the GIL; memory besides the result is NumPy's small
    casting buffers.

    >>> import numpy as np, effrad
    >>> effrad.flux(20, 10, 0.5, 45, 25, 0.95)
    95.77658623784548
    >>> effrad.flux(np.array([20.0, -5.0]), [10, -10], [0.5, 0.3], [45, 60], [25, -8], 0.95)
    array([95.77658624, 71.02686722])
    >>> effrad.flux([20, 20], 10, [0.5, 1.5], 45, 25, 0.95, check=False)
    array([95.77658624,         nan])
    >>> effrad.flux(20, 10, 0.5, [45.75, -45.2], 25, 0.95)   # the band of 45 degrees
    array([95.77658624, 95.77658624])
    """
    (F0,) = _apply(FLUX, (T, Td, n, lat, T0, eps), check, out, where, join)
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
    out: tuple[NDArray[np.float64] | None, ...] | None = None,
    where: ArrayLike = True,
    join: str = "exact",
) -> Quantities:
    """Every quantity of the computation: ``Quantities(F1, KT, KV, COB, KOB, F0)``.

    The arguments, what they may be, units, the checks and NaN are those of :func:`flux`; ``out``
    is a tuple of six arrays (or ``None`` for those to allocate). Each field is of the kind
    :func:`flux` returns, bit for bit what the program stores; ``F0`` equals what :func:`flux`
    returns. A refused value with ``check=False`` makes all six NaN; a NaN latitude makes
    ``COB``, ``KOB`` and ``F0`` NaN; a NaN elsewhere gives NaN in the quantities that read it.
    As DataArrays each is named by its field, with ``units`` ``W m-2`` (``F1``, ``KT``, ``F0``)
    or ``1`` (``KV``, ``COB``, ``KOB``) and a ``long_name``.

    ``F1``: black-body emission of the air, W/m²; ``KT``: surface–air temperature term, W/m²;
    ``KV``: humidity factor; ``COB``: cloud coefficient of the latitude's 5-degree band; ``KOB``:
    cloud factor; ``F0``: flux of effective radiation, W/m².

    >>> import effrad
    >>> effrad.quantities(20, 10, 0.5, 45, 25, 0.95).KOB
    0.825
    """
    return Quantities(*_apply(QUANTITIES, (T, Td, n, lat, T0, eps), check, out, where, join))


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
    it) and ``''`` are not. A token is at most 255 characters, as the dialogue's entry line.
    The value is the double nearest to the decimal (ties to even); beyond the largest double it
    is an infinity of the sign, never NaN. A text that is not a ``str`` is a ``TypeError``.
    """
    value = _core.parse_real(_token(text))
    if value is None:
        raise ValueError(_not_a_number("a real number", text))
    return value


def parse_integer(text: str) -> int:
    """The value of an integer written in the dialogue's syntax; ``ValueError`` otherwise.

    The syntax: an optional ``+`` or ``-``, then an optional base prefix (``$``, ``x``, ``X``,
    ``0x``, ``0X``: hexadecimal; ``%``: binary; ``&``: octal; none: decimal, so ``'010'`` is ten),
    then digits of that base. ``'$2D'``, ``'0x2D'`` and ``'45'`` are all 45. The value is a signed
    32-bit integer: decimal takes -2147483648 … 2147483647; the other bases take digits below
    2**32 read as two's complement (``'$FFFFFFFF'`` is -1), and ``-`` negates modulo 2**32.
    The dialogue's latitude must also fit in 16 bits. A token is at most 255 characters.
    """
    value = _core.parse_integer(_token(text))
    if value is None:
        raise ValueError(_not_a_number("an integer", text))
    return value


def _token(text: str) -> str:
    if not isinstance(text, str):
        raise TypeError(f"expected a str, not {type(text).__name__}")
    return text


def _not_a_number(kind: str, text: str) -> str:
    if len(text) > _core.MAX_TOKEN_LENGTH:
        return (f"not {kind} in the entry syntax: a token is at most {_core.MAX_TOKEN_LENGTH} "
                f"characters, this one has {len(text)}")
    return f"not {kind} in the entry syntax: {text!r}"


# ---- The dispatch on the kind of array: each kind's module imports its library -------------


def _apply(kind: Kind, args, check, out, where, join) -> tuple:
    if not isinstance(check, (bool, np.bool_)):
        raise TypeError(f"check must be True or False, not {check!r}")
    check = bool(check)
    if any(module_type(a, "xarray", "Dataset") or module_type(a, "xarray", "Variable")
           for a in args):
        raise TypeError("pass the variables of a Dataset as DataArrays, or use ds.effrad.flux()")
    if any(module_type(a, "xarray", "DataArray") for a in args):
        _no_numpy_options(out, where, "DataArrays")
        from . import _xarray
        return _xarray.compute(kind, args, check, join)
    _no_join(join)
    if any(module_type(a, "dask.array", "Array") for a in args):
        _no_numpy_options(out, where, "Dask arrays")
        from . import _dask
        return _dask.compute(kind, args, check, Place())
    if any(module_type(a, "pandas", "Series") or module_type(a, "pandas", "DataFrame")
           for a in args):
        _no_numpy_options(out, where, "pandas objects")
        from . import _pandas
        return _pandas.compute(kind, args, check)
    return _numpy.compute(kind, args, check, out, where, Place())


def _no_numpy_options(out, where, kinds: str) -> None:
    if out is not None or not (where is True):
        raise TypeError(f"out= and where= are for NumPy arrays, not for {kinds}")


def _no_join(join) -> None:
    if join != "exact":
        raise TypeError(f"join= lines up DataArrays; there are none to join {join!r}")


_accessors.install()
