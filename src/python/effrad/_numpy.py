"""The computation over NumPy arrays, masked or not: the ufunc, the choice between an error and
NaN, and the error of the first refused value."""

from __future__ import annotations

import functools
import sys
from collections import namedtuple

import numpy as np

from . import _core
from ._errors import Place

NAMES: tuple[str, ...] = tuple(name for name, _, _ in _core.ENTRIES)


# A computation: its ufunc, and the names of its outputs.
Kind = namedtuple("Kind", ["ufunc", "outputs"])


# What each quantity is, and its units, for the results' attributes and documentation.
DESCRIPTIONS = {
    "F1": ("black-body emission of the air", "W m-2"),
    "KT": ("surface-air temperature term", "W m-2"),
    "KV": ("humidity factor", "1"),
    "COB": ("cloud coefficient of the latitude band", "1"),
    "KOB": ("cloud factor", "1"),
    "F0": ("flux of effective radiation", "W m-2"),
}

FLUX = Kind(_core.flux, (_core.QUANTITIES[-1],))
QUANTITIES = Kind(_core.quantities, tuple(_core.QUANTITIES))


def module_type(value, module: str, name: str) -> bool:
    """Whether `value` is an instance of `module`.`name`, without importing the module."""
    loaded = sys.modules.get(module)
    return loaded is not None and isinstance(value, getattr(loaded, name))


def as_input(name: str, value) -> np.ndarray:
    array = np.asarray(value)
    check_dtype(name, array.dtype)
    return array


def check_dtype(name: str, dtype) -> None:
    dtype = np.dtype(dtype)
    if dtype.kind not in "biuf" or not np.can_cast(dtype, np.float64, "safe"):
        raise TypeError(f"{name} must be real numbers that widen exactly to float64, not {dtype}")


def compute(kind: Kind, args, check: bool, out, where, place: Place) -> tuple:
    """The ufunc over NumPy arrays, masked or not; the error of the first refused value. Where
    nothing is computed (where= False, or a masked element) and no out= was given, NaN."""
    arrays, masks, masked = [], [], False
    for name, value in zip(NAMES, args):
        if isinstance(value, np.ma.MaskedArray):
            masked = True
            if value.mask is not np.ma.nomask:
                masks.append(value.mask)
            value = value.data
        arrays.append(as_input(name, value))
    use = where
    mask = None
    if masks:
        mask = functools.reduce(np.logical_or, masks)
        use = np.logical_and(where, ~mask)
    if out is None and not (use is True):
        shape = np.broadcast_shapes(np.shape(use), *(a.shape for a in arrays))
        out = tuple(np.full(shape, np.nan) for _ in kind.outputs)
    _core.take_refusal()  # anything an earlier call on this thread left
    options = {} if out is None else {"out": out}
    results = kind.ufunc(*arrays, where=use, **options)
    refused = _core.take_refusal()
    if len(kind.outputs) == 1:
        results = (results,)
    if refused and check:
        raise refusal(arrays, use, place)
    if masked:
        mask = np.ma.nomask if mask is None else mask
        results = tuple(np.ma.masked_array(r, mask=np.broadcast_to(mask, np.shape(r)).copy())
                        for r in results)
    return results


def check_now(arrays, place: Place, columns) -> None:
    """Raises the error of the first refused value among `columns` of `arrays` (NumPy arrays or
    scalars, each checked whole), so that what is known before computing is said at once."""
    for column in columns:
        array = np.asarray(arrays[column], dtype=np.float64)
        count, _ = _core.refusals(array, column, None)
        if count:
            raise refusal_of(column, array, None, place)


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


def refusal(arrays, use, place: Place) -> ValueError:
    """The error for the first argument, in the entries' order, with a refused value among the
    elements the computation used."""
    whole = np.broadcast_shapes(np.shape(use), *(a.shape for a in arrays))
    everywhere = use is True or (np.ndim(use) == 0 and bool(use))
    for column, array in enumerate(arrays):
        used = None if everywhere else _used_by(array.shape, use, whole)
        error = refusal_of(column, array, used, place)
        if error is not None:
            return error
    return ValueError("a value was refused")  # not reached: the loop and the check agree


def refusal_of(column: int, array, used, place: Place):
    """The error of the refused values of one argument (where `used`), or None."""
    name, lower, upper = _core.ENTRIES[column]
    array = np.asarray(array)
    count, first = _core.refusals(np.asarray(array, dtype=np.float64), column, used)
    if not count:
        return None
    index = tuple(int(i) for i in np.unravel_index(first, array.shape))
    value = array[index].item()
    rule = f"must lie within [{lower:g};{upper:g}]"
    return place.error(column, name, rule, count, index, value, array.ndim)
