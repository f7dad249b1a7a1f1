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
- :func:`format_result` -- the result line's text of a flux;
- :func:`parse_real`, :func:`parse_integer` -- the dialogue's number syntax.

:func:`flux` and :func:`quantities` run two real NumPy ufuncs, ``effrad.ufuncs.flux`` (6 inputs,
1 output) and ``effrad.ufuncs.quantities`` (6 inputs, 6 outputs), whose loop is compiled: it sets
the arithmetic's mode for itself, releases the GIL, and gives NaN for a refused value. The
functions add what a ufunc cannot: the choice between an error and NaN (``check``), the messages,
and the dispatch on the kind of array. Everything pickles by name: give it to Dask, and the
workers import ``effrad`` themselves.
"""

from __future__ import annotations

import functools
import sys
from typing import Any, NamedTuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _core

__all__ = [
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

#: The admissible range of each argument, inclusive, as the dialogue checks it:
#: ``{"T": (-30.0, 50.0), "Td": ..., "n": ..., "lat": ..., "T0": ..., "eps": ...}``.
ENTRY_RANGES: dict[str, tuple[float, float]] = {
    name: (lower, upper) for name, lower, upper, _ in _core.ENTRIES
}

#: What the computations return for NumPy arguments: an array, or a scalar when every argument is
#: one (for masked, pandas, xarray and Dask arguments: the same kind of object).
Result = Union[NDArray[np.float64], np.float64]

_NAMES: tuple[str, ...] = tuple(name for name, _, _, _ in _core.ENTRIES)


class _Ufuncs(NamedTuple):
    flux: np.ufunc
    quantities: np.ufunc


#: The compiled NumPy ufuncs themselves: ``ufuncs.flux`` and ``ufuncs.quantities``. They take
#: float64 (NumPy casts what widens safely), give NaN where a value is refused and never raise
#: for one; :func:`flux` and :func:`quantities` are the checked, labelled interface to them.
ufuncs = _Ufuncs(_core.flux, _core.quantities)


class Quantities(NamedTuple):
    """Every quantity of the computation, each as the double the program stores it in."""

    F1: Any
    """Black-body emission of the air, W/m²."""
    KT: Any
    """Surface–air temperature term, W/m²."""
    KV: Any
    """Humidity factor."""
    COB: Any
    """Cloud coefficient of the 5-degree latitude band."""
    KOB: Any
    """Cloud factor."""
    F0: Any
    """Flux of effective radiation, W/m²."""


# The attributes of the results as DataArrays.
_UNITS = {"F1": "W m-2", "KT": "W m-2", "KV": "1", "COB": "1", "KOB": "1", "F0": "W m-2"}
_LONG_NAMES = {
    "F1": "black-body emission of the air",
    "KT": "surface-air temperature term",
    "KV": "humidity factor",
    "COB": "cloud coefficient of the latitude band",
    "KOB": "cloud factor",
    "F0": "flux of effective radiation",
}


class EntryError(ValueError):
    """A refused value: outside its argument's range, or a latitude that is not whole.

    Besides the message, it holds ``argument`` (its name), ``value``, ``index`` (the position in
    the argument's whole array, a tuple; ``()`` for a scalar; under Dask the global position, not
    the one within a chunk; for a DataArray along its dimensions in the order of the result's) and ``coordinates`` (for a DataArray or a pandas Series: the labels of
    that element by dimension, ``{"lat": 10.0, "lon": 20.5}``; otherwise ``None``).
    """

    def __init__(self, message: str, argument: str, value: float, index: tuple[int, ...],
                 coordinates: dict[Any, Any] | None = None) -> None:
        super().__init__(message)
        self.argument = argument
        self.value = value
        self.index = index
        self.coordinates = coordinates

    def __reduce__(self):
        # So that the error of a Dask worker reaches the client whole.
        return (type(self), (str(self), self.argument, self.value, self.index, self.coordinates))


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
) -> Any:
    """The flux of effective radiation ``F0``, W/m², bit for bit as the effrad program computes it.

    Arguments, in the dialogue's order:

    - ``T``: air temperature, °C, -30 … 50
    - ``Td``: dew point, °C, -30 … 50
    - ``n``: cloudiness, fraction of the sky, 0 … 1
    - ``lat``: latitude, whole degrees, 0 … 90
    - ``T0``: temperature of the radiating surface, °C, -50 … 200
    - ``eps``: relative emissivity of the surface, 0 … 1

    Bounds are inclusive. ``lat`` holds whole numbers: integers, or floats with whole values
    (``45.0``); ``45.5``, ``-1`` or ``91`` are refused like any value outside its range.

    What the arguments may be, and what comes back:

    - NumPy arrays and scalars: a ufunc's broadcasting, ``out=`` and ``where=`` (``out`` may
      overlap the inputs). Every argument is read as float64: integer, boolean, float16 and
      float32 arrays widen to it exactly; a dtype that does not (complex, longdouble, object,
      text, dates) is a ``TypeError``. A float64 array, or ``numpy.float64`` when every argument is
      a scalar.
    - Masked arrays (``numpy.ma``): the masks are combined; a masked element is neither computed
      nor checked, and is masked in the result.
    - pandas Series (the others scalars or Series): lined up by their index (an outer join; a
      missing value is NaN); nullable ``Int64``, ``Float64`` … columns read ``pd.NA`` as a masked
      element. A Series named ``F0`` with the index; ``Float64`` when an argument was nullable.
    - xarray DataArrays (the others scalars or DataArrays): broadcast by dimension name, lined up
      by their coordinates (an inner join, as xarray's arithmetic). A DataArray with those
      coordinates, named ``F0``, with attributes ``units`` (``W m-2``) and ``long_name``. For the
      variables of a Dataset see ``Dataset.effrad.flux()``.
    - Dask arrays, bare or inside DataArrays: nothing is computed; the result is a Dask array (or
      a DataArray holding one) whose chunks compute to the same bits as NumPy would give.

    With ``check=True`` (the default) a refused value raises :class:`EntryError` (a
    ``ValueError``) naming the argument, its rule, where it is and its value: its index in the
    argument's own whole array (under Dask too, with the count of the chunk where it was found),
    or its coordinates for a DataArray or a Series, and how many values of the argument are
    refused::

        n must lie within [0;1]: 3 values are not, the first n[1, 2] = 1.25
        lat must be whole degrees: 1 value is not, the first lat[lat=42.5] = 42.5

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
    """
    (F0,) = _apply(_FLUX, (T, Td, n, lat, T0, eps), check, out, where)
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
) -> Quantities:
    """Every quantity of the computation: ``Quantities(F1, KT, KV, COB, KOB, F0)``.

    The arguments, what they may be, the checks and NaN are those of :func:`flux`; ``out`` is a
    tuple of six arrays (or ``None`` for those to allocate). Each field is of the kind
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
    return Quantities(*_apply(_QUANTITIES, (T, Td, n, lat, T0, eps), check, out, where))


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


# ---- The computation over arrays ------------------------------------------------------------


class _Kind(NamedTuple):
    ufunc: np.ufunc
    outputs: tuple[str, ...]


_FLUX = _Kind(_core.flux, ("F0",))
_QUANTITIES = _Kind(_core.quantities, Quantities._fields)


def _module_type(value, module: str, name: str) -> bool:
    """Whether `value` is an instance of `module`.`name`, without importing the module."""
    loaded = sys.modules.get(module)
    return loaded is not None and isinstance(value, getattr(loaded, name))


def _apply(kind: _Kind, args, check, out, where) -> tuple:
    if not isinstance(check, (bool, np.bool_)):
        raise TypeError(f"check must be True or False, not {check!r}")
    check = bool(check)
    if any(_module_type(a, "xarray", "Dataset") or _module_type(a, "xarray", "Variable")
           for a in args):
        raise TypeError("pass the variables of a Dataset as DataArrays, or use ds.effrad.flux()")
    if any(_module_type(a, "xarray", "DataArray") for a in args):
        _no_numpy_options(out, where, "DataArrays")
        return _xarray(kind, args, check)
    if any(_module_type(a, "dask.array", "Array") for a in args):
        _no_numpy_options(out, where, "Dask arrays")
        return _dask(kind, args, check, _Place())
    if any(_module_type(a, "pandas", "Series") or _module_type(a, "pandas", "DataFrame")
           for a in args):
        _no_numpy_options(out, where, "pandas objects")
        return _pandas(kind, args, check)
    return _numpy(kind, args, check, out, where, _Place())


def _no_numpy_options(out, where, kinds: str) -> None:
    if out is not None or not (where is True):
        raise TypeError(f"out= and where= are for NumPy arrays, not for {kinds}")


def _as_input(name: str, value) -> np.ndarray:
    array = np.asarray(value)
    _check_dtype(name, array.dtype)
    return array


def _check_dtype(name: str, dtype) -> None:
    dtype = np.dtype(dtype)
    if dtype.kind not in "biuf" or not np.can_cast(dtype, np.float64, "safe"):
        raise TypeError(f"{name} must be real numbers that widen exactly to float64, not {dtype}")


def _numpy(kind: _Kind, args, check: bool, out, where, place: _Place) -> tuple:
    """The ufunc over NumPy arrays, masked or not; the error of the first refused value."""
    arrays, masks, masked = [], [], False
    for name, value in zip(_NAMES, args):
        if isinstance(value, np.ma.MaskedArray):
            masked = True
            if value.mask is not np.ma.nomask:
                masks.append(value.mask)
            value = value.data
        arrays.append(_as_input(name, value))
    use = where
    mask = None
    if masks:
        mask = functools.reduce(np.logical_or, masks)
        use = np.logical_and(where, ~mask)
        if out is None:
            shape = np.broadcast_shapes(mask.shape, *(a.shape for a in arrays))
            out = tuple(np.full(shape, np.nan) for _ in kind.outputs)
    _core.take_refusal()  # anything an earlier call on this thread left
    options = {} if out is None else {"out": out}
    results = kind.ufunc(*arrays, where=use, **options)
    refused = _core.take_refusal()
    if len(kind.outputs) == 1:
        results = (results,)
    if refused and check:
        raise _refusal(arrays, use, place)
    if masked:
        mask = np.ma.nomask if mask is None else mask
        results = tuple(np.ma.masked_array(r, mask=np.broadcast_to(mask, np.shape(r)).copy())
                        for r in results)
    return results


def _used_by(shape: tuple[int, ...], use, whole: tuple[int, ...]) -> np.ndarray:
    """Which elements of an argument of `shape`, broadcast to `whole`, some used element reads."""
    used = np.broadcast_to(use, whole)
    extra = len(whole) - len(shape)
    if extra:
        used = used.any(axis=tuple(range(extra)))
    spread = tuple(i for i, size in enumerate(shape) if size == 1 and used.shape[i] != 1)
    if spread:
        used = used.any(axis=spread, keepdims=True)
    return used


def _refusal(arrays, use, place: _Place) -> ValueError:
    """The error for the first argument, in the dialogue's order, with a refused value: the
    compiled check finds them, in the elements the computation used."""
    whole = np.broadcast_shapes(np.shape(use), *(a.shape for a in arrays))
    everywhere = use is True or (np.ndim(use) == 0 and bool(use))
    for column, ((name, lower, upper, _), array) in enumerate(zip(_core.ENTRIES, arrays)):
        used = None if everywhere else _used_by(array.shape, use, whole)
        not_whole, first_not_whole, outside, first_outside = _core.refusals(
            np.asarray(array, dtype=np.float64), column, used)
        if not_whole:
            rule, count, first = "must be whole degrees", not_whole, first_not_whole
        elif outside:
            rule, count, first = f"must lie within [{lower:g};{upper:g}]", outside, first_outside
        else:
            continue
        index = tuple(int(i) for i in np.unravel_index(first, array.shape))
        value = array[index].item()
        return place.error(column, name, rule, count, index, value, array.ndim)
    return ValueError("a value was refused")  # not reached: the loop and the check agree


class _Place:
    """How an error names the place of a refused value: its index in the argument's own array,
    moved by the chunk's offset under Dask, and its labels for a DataArray or a Series."""

    def __init__(self, labels=None, offsets=None, chunk=None) -> None:
        self.labels = labels  # per argument: a list of (dimension, coordinate or None) per axis
        self.offsets = offsets  # per argument: the start of the chunk along each axis
        self.chunk = chunk  # per argument: the chunk's text, "[16:32]"

    def within(self, offsets, chunk) -> _Place:
        return _Place(self.labels, offsets, chunk)

    def error(self, column, name, rule, count, index, value, ndim) -> EntryError:
        if ndim == 0:
            return EntryError(f"{name} {rule}: {name} = {value!r}", name, value, ())
        if self.offsets is not None:
            index = tuple(i + o for i, o in zip(index, self.offsets[column]))
        coordinates = None
        labels = self.labels[column] if self.labels is not None else None
        if labels is not None:
            coordinates = {}
            for (dimension, coordinate), i in zip(labels, index):
                if dimension is not _BROADCAST:
                    coordinates[dimension] = _label(coordinate, i)
            if list(coordinates) == [None]:  # a Series: its index label
                where = f"{name}.loc[{coordinates[None]!r}]"
            else:
                where = f"{name}[{', '.join(f'{d}={v!r}' for d, v in coordinates.items())}]"
        else:
            where = f"{name}[{', '.join(str(i) for i in index)}]"

        which = "1 value" if count == 1 else f"{count} values"
        scope = f" in the chunk {name}{self.chunk[column]}" if self.chunk is not None else ""
        verb = "is" if count == 1 else "are"
        return EntryError(f"{name} {rule}: {which}{scope} {verb} not, the first {where} = "
                          f"{value!r}", name, value, index, coordinates)


_BROADCAST = object()  # an axis an argument only broadcasts along


def _label(coordinate, i: int):
    if coordinate is None:
        return i  # a dimension without a coordinate: the position
    value = coordinate[i]
    return value if value.dtype.kind in "mMO" else value.item()


# ---- Dask --------------------------------------------------------------------------------------


def _dask(kind: _Kind, args, check: bool, place: _Place) -> tuple:
    """A lazy computation: one task per chunk of the broadcast arguments."""
    import dask.array as da
    from dask.array.core import unify_chunks

    arrays = []
    for name, value in zip(_NAMES, args):
        if isinstance(value, da.Array):
            _check_dtype(name, value.dtype)
        else:
            value = _as_input(name, value)
            value = da.from_array(value) if value.ndim else value[()]
        arrays.append(value)
    lazy = [k for k, a in enumerate(arrays) if isinstance(a, da.Array)]
    ndim = max(arrays[k].ndim for k in lazy)
    # Chunks made to match along every axis (map_blocks itself does not), by trailing axes as
    # arrays broadcast.
    pairs = (x for k in lazy for x in (arrays[k], tuple(range(arrays[k].ndim))[::-1]))
    _, unified = unify_chunks(*pairs)
    for k, array in zip(lazy, unified):
        arrays[k] = array
    outputs = len(kind.outputs)

    def chunk(*blocks, block_info=None):
        offsets, texts = {}, {}
        for k, block in enumerate(blocks):
            location = block_info[k]["array-location"] if k in block_info else []
            offsets[k] = tuple(start for start, _ in location)
            texts[k] = "[" + ", ".join(f"{start}:{stop}" for start, stop in location) + "]"
        results = _numpy(kind, blocks, check, None, True, place.within(offsets, texts))
        return results[0] if outputs == 1 else np.stack(results)

    meta = np.empty((0,) * (ndim + (outputs > 1)))
    if outputs == 1:
        return (da.map_blocks(chunk, *arrays, dtype=np.float64, meta=meta,
                              name=f"effrad-{kind.outputs[0]}"),)
    stacked = da.map_blocks(chunk, *arrays, dtype=np.float64, meta=meta, new_axis=0,
                            chunks=(outputs,) + (_same,) * ndim, name="effrad-quantities")
    return tuple(stacked[k] for k in range(outputs))


def _same(size: int) -> int:
    return size


# ---- xarray ------------------------------------------------------------------------------------


def _xarray(kind: _Kind, args, check: bool) -> tuple:
    """DataArrays lined up by coordinates, broadcast by dimension name; results with their
    coordinates, names and units."""
    import xarray as xr

    labelled = [k for k, a in enumerate(args) if isinstance(a, xr.DataArray)]
    for name, value in zip(_NAMES, args):
        if not isinstance(value, xr.DataArray) and np.ndim(value) != 0:
            raise TypeError(
                f"{name} is neither a DataArray nor a scalar: with DataArray arguments the others "
                "are DataArrays (or scalars), so that they line up by dimension name")
    args = list(args)
    aligned = xr.align(*(args[k] for k in labelled), join="inner", copy=False)
    for k, array in zip(labelled, aligned):
        args[k] = array
    dims: list = []
    for k in labelled:
        dims += [d for d in args[k].dims if d not in dims]
    coordinates = {}
    for d in dims:
        holder = next((args[k] for k in labelled if d in args[k].coords), None)
        coordinates[d] = np.asarray(holder[d].values) if holder is not None else None

    def compute(*data):
        # apply_ufunc hands each argument over with the broadcast dimensions from its first own
        # one on, in their order (size 1 along those it lacks).
        labels = []
        for k, block in enumerate(data):
            own = args[k].dims if k in labelled else ()
            axes = dims[len(dims) - np.ndim(block):] if np.ndim(block) else []
            labels.append([(d, coordinates[d]) if d in own else (_BROADCAST, None)
                           for d in axes])
        place = _Place(labels)
        if any(_module_type(b, "dask.array", "Array") for b in data):
            return _dask(kind, data, check, place)
        return _numpy(kind, data, check, None, True, place)

    outputs = len(kind.outputs)
    results = xr.apply_ufunc(
        lambda *data: compute(*data) if outputs > 1 else compute(*data)[0],
        *args, dask="allowed", join="inner", keep_attrs="drop",
        output_core_dims=[[]] * outputs,
    )
    if outputs == 1:
        results = (results,)
    return tuple(r.rename(name).assign_attrs(units=_UNITS[name], long_name=_LONG_NAMES[name])
                 for name, r in zip(kind.outputs, results))


# ---- pandas ------------------------------------------------------------------------------------


def _pandas(kind: _Kind, args, check: bool) -> tuple:
    """Series lined up by their index; nullable columns' pd.NA masked."""
    import pandas as pd

    for name, value in zip(_NAMES, args):
        if isinstance(value, pd.DataFrame):
            raise TypeError(f"{name} is a DataFrame: pass its columns")
        if not isinstance(value, pd.Series) and np.ndim(value) != 0:
            raise TypeError(f"{name} is neither a Series nor a scalar: with Series arguments the "
                            "others are Series (or scalars), so that they line up by index")
    series = [k for k, a in enumerate(args) if isinstance(a, pd.Series)]
    index = args[series[0]].index
    for k in series[1:]:
        if not args[k].index.equals(index):
            index = index.union(args[k].index)
    data, nullable = [], False
    for name, value in zip(_NAMES, args):
        if isinstance(value, pd.Series):
            if not value.index.equals(index):
                value = value.reindex(index)
            dtype = value.dtype
            if isinstance(dtype, pd.api.extensions.ExtensionDtype):
                if dtype.kind not in "biuf" or not hasattr(value.array, "_mask"):
                    raise TypeError(f"{name} must be real numbers that widen exactly to float64, "
                                    f"not {dtype}")
                nullable = True
                value = np.ma.masked_array(value.to_numpy(dtype=np.float64, na_value=np.nan),
                                           mask=value.isna().to_numpy())
            else:
                value = value.to_numpy()
        data.append(value)
    labels = [[(None, np.asarray(index))] if k in series else [] for k in range(len(args))]
    results = _numpy(kind, data, check, None, True, _Place(labels))
    wrapped = []
    for name, result in zip(kind.outputs, results):
        if nullable:
            result = pd.arrays.FloatingArray(np.ma.getdata(result).copy(),
                                             np.ma.getmaskarray(result).copy())
        wrapped.append(pd.Series(result, index=index, name=name))
    return tuple(wrapped)


# ---- The Dataset accessor ----------------------------------------------------------------------

# The units the accessor understands, by the text of a variable's ``units`` attribute, as what to
# do to the values: temperatures in degrees Celsius or Kelvin, fractions or percent, latitudes in
# degrees north.
_CELSIUS = ("degC", "degree_C", "degrees_C", "deg_C", "°C", "Celsius", "celsius",
            "degree_Celsius", "degrees_Celsius")
_KELVIN = ("K", "kelvin", "Kelvin", "degK", "degree_K", "degrees_K")
_FRACTION = ("1", "", "fraction", "0-1")
_PERCENT = ("%", "percent")
_DEGREES_NORTH = ("degrees_north", "degree_north", "degrees_N", "degree_N", "degN", "°N",
                  "degrees", "degree", "°")
_UNITS_BY_ENTRY = {
    "T": (_CELSIUS, _KELVIN), "Td": (_CELSIUS, _KELVIN), "T0": (_CELSIUS, _KELVIN),
    "n": (_FRACTION, _PERCENT), "eps": (_FRACTION, _PERCENT), "lat": (_DEGREES_NORTH, ()),
}
_CONVERSIONS = {_KELVIN: lambda v: v - 273.15, _PERCENT: lambda v: v / 100}


class DatasetAccessor:
    """``ds.effrad``: the computation over the variables of an xarray Dataset.

    ``ds.effrad.flux()`` takes the six arguments from the variables (or coordinates) named ``T``,
    ``Td``, ``n``, ``lat``, ``T0`` and ``eps``; keywords name others, or give a number or a
    DataArray (``ds.effrad.flux(T="t2m", Td="d2m", n="tcc", T0="skt", eps=0.95)``). Each variable's
    ``units`` attribute, when it has one, must be one of these, and is converted:

    - ``T``, ``Td``, ``T0``: ``degC``, ``°C``, ``Celsius`` (…) as they are; ``K``, ``kelvin``:
      minus 273.15 (in float64);
    - ``n``, ``eps``: ``1``, ``fraction`` or no text as they are; ``%``, ``percent``: divided by
      100;
    - ``lat``: ``degrees_north``, ``degrees`` (…), whole degrees 0 … 90 as for :func:`flux`.

    Without a ``units`` attribute a variable is taken in the argument's own unit. Any other units
    are a ``ValueError``, as is a name the Dataset lacks. ``check`` is that of :func:`flux`. The
    results are those of :func:`flux` and :func:`quantities` for the variables as DataArrays.
    """

    def __init__(self, dataset) -> None:
        self._dataset = dataset

    def flux(self, *, check: bool = True, **names):
        """``F0`` of the Dataset's variables, a DataArray (see :class:`DatasetAccessor`)."""
        return flux(*self._arguments(names), check=check)

    def quantities(self, *, check: bool = True, **names) -> Quantities:
        """The six quantities of the Dataset's variables, DataArrays (see
        :class:`DatasetAccessor`)."""
        return quantities(*self._arguments(names), check=check)

    def _arguments(self, names: dict) -> list:
        unknown = sorted(set(names) - set(_NAMES))
        if unknown:
            raise TypeError(f"no argument {', '.join(unknown)}: the arguments are "
                            f"{', '.join(_NAMES)}")
        arguments = []
        for name in _NAMES:
            source = names.get(name, name)
            if not isinstance(source, str):
                arguments.append(source)  # a number, or an array the caller made
                continue
            if source not in self._dataset.variables:
                raise ValueError(f"{name}: the Dataset has no variable {source!r}; name the one "
                                 f"to use, as {name}='...'")
            variable = self._dataset[source]
            units = variable.attrs.get("units")
            if units is not None:
                variable = self._converted(name, source, variable, str(units).strip())
            arguments.append(variable)
        return arguments

    @staticmethod
    def _converted(name: str, source: str, variable, units: str):
        for accepted in _UNITS_BY_ENTRY[name]:
            if units in accepted:
                conversion = _CONVERSIONS.get(accepted)
                return conversion(variable) if conversion else variable
        known = ", ".join(repr(u) for group in _UNITS_BY_ENTRY[name] for u in group)
        raise ValueError(f"{name}: the units of {source!r} are {units!r}; effrad understands "
                         f"{known}")


try:
    import xarray as _xarray_module
except ImportError:  # the accessor only exists where xarray does
    pass
else:
    _xarray_module.register_dataset_accessor("effrad")(DatasetAccessor)
