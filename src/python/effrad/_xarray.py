"""The computation over xarray DataArrays: units converted, lined up by their coordinates,
broadcast by dimension name; the results with their coordinates, names and units."""

from __future__ import annotations

import numpy as np
import xarray as xr

from . import _numpy, _units
from ._errors import BROADCAST, Place
from ._numpy import DESCRIPTIONS, NAMES, Kind

JOINS = ("exact", "inner", "outer", "left", "right", "override")


def compute(kind: Kind, args, check: bool, join: str) -> tuple:
    if join not in JOINS:
        raise ValueError(f"join must be one of {', '.join(map(repr, JOINS))}, not {join!r}")
    args = list(args)
    labelled = [k for k, a in enumerate(args) if isinstance(a, xr.DataArray)]
    for name, value in zip(NAMES, args):
        if not isinstance(value, xr.DataArray) and np.ndim(value) != 0:
            raise TypeError(
                f"{name} is neither a DataArray nor a scalar: with DataArray arguments the others "
                "are DataArrays (or scalars), so that they line up by dimension name")
    for k in labelled:
        units = args[k].attrs.get("units")
        if units is not None:
            source = f"{args[k].name!r}" if args[k].name is not None else NAMES[k]
            args[k] = _units.convert(NAMES[k], source, args[k], units)
    if join == "exact":
        _same_coordinates([(NAMES[k], args[k]) for k in labelled])
    aligned = xr.align(*(args[k] for k in labelled), join=join, copy=False)
    for k, array in zip(labelled, aligned):
        args[k] = array
    dims: list = []
    for k in labelled:
        dims += [d for d in args[k].dims if d not in dims]
    labels_of = {}
    for d in dims:
        holder = next((args[k] for k in labelled if d in args[k].indexes), None)
        labels_of[d] = holder.indexes[d] if holder is not None else None

    def place_of(data) -> Place:
        # apply_ufunc hands each argument over with the broadcast dimensions from its first own
        # one on, in their order (size 1 along those it lacks).
        labels = []
        for k, block in enumerate(data):
            own = args[k].dims if k in labelled else ()
            axes = dims[len(dims) - np.ndim(block):] if np.ndim(block) else []
            labels.append([(d, labels_of[d]) if d in own else (BROADCAST, None) for d in axes])
        return Place(labels)

    def apply(*data):
        place = place_of(data)
        if any(_numpy.module_type(b, "dask.array", "Array") for b in data):
            from . import _dask
            results = _dask.compute(kind, data, check, place)
        else:
            results = _numpy.compute(kind, data, check, None, True, place)
        return results if len(results) > 1 else results[0]

    outputs = len(kind.outputs)
    results = xr.apply_ufunc(apply, *args, dask="allowed", join=join, keep_attrs="drop",
                             output_core_dims=[[]] * outputs)
    if outputs == 1:
        results = (results,)
    return tuple(r.rename(name).assign_attrs(units=DESCRIPTIONS[name][1],
                                             long_name=DESCRIPTIONS[name][0])
                 for name, r in zip(kind.outputs, results))


def _same_coordinates(named) -> None:
    """Refuses DataArrays whose coordinates along a shared dimension differ, naming it."""
    first: dict = {}
    for name, array in named:
        for d, index in array.indexes.items():
            if d not in array.dims:
                continue
            if d not in first:
                first[d] = (name, index)
            elif not first[d][1].equals(index):
                raise ValueError(
                    f"{first[d][0]} and {name} have other coordinates along {d!r}: line them up "
                    f"first, or pass join='inner' (their common {d}) or join='outer' (all, NaN "
                    f"where one lacks a value)")
