"""The computation over pandas Series: lined up by their index, nullable columns' pd.NA masked;
and the columns of a DataFrame found by name."""

from __future__ import annotations

import numpy as np
import pandas as pd

from . import _numpy, _units
from ._errors import Place
from ._numpy import NAMES, Kind


def compute(kind: Kind, args, check: bool) -> tuple:
    for name, value in zip(NAMES, args):
        if isinstance(value, pd.DataFrame):
            raise TypeError(f"{name} is a DataFrame: pass its columns, or use df.effrad.flux()")
        if not isinstance(value, pd.Series) and np.ndim(value) != 0:
            raise TypeError(f"{name} is neither a Series nor a scalar: with Series arguments the "
                            "others are Series (or scalars), so that they line up by index")
    series = [k for k, a in enumerate(args) if isinstance(a, pd.Series)]
    index = args[series[0]].index
    for k in series[1:]:
        if not args[k].index.equals(index):
            index = index.union(args[k].index)
    data, nullable = [], False
    for name, value in zip(NAMES, args):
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
    # The labels of an element are the index's own (a tuple for a MultiIndex, a Timestamp for
    # times, a category's value), read by position.
    labels = [[(None, index)] if k in series else [] for k in range(len(args))]
    results = _numpy.compute(kind, data, check, None, True, Place(labels))
    wrapped = []
    for name, result in zip(kind.outputs, results):
        if nullable:
            result = pd.arrays.FloatingArray(np.ma.getdata(result).copy(),
                                             np.ma.getmaskarray(result).copy())
        wrapped.append(pd.Series(result, index=index, name=name))
    return tuple(wrapped)


def columns(frame: pd.DataFrame, names: dict, units: dict | None) -> list:
    """The six arguments from a DataFrame's columns, found by name as the table mode finds them:
    the entry's name in any case, or the column a keyword names (a number or a Series stands for
    itself); `units` maps an argument to the units its column is in."""
    units = dict(units or {})
    unknown = sorted(set(names) - set(NAMES)) + sorted(set(units) - set(NAMES))
    if unknown:
        raise TypeError(f"no argument {', '.join(unknown)}: the arguments are {', '.join(NAMES)}")
    arguments = []
    for name in NAMES:
        source = names.get(name)
        if source is None:
            found = [c for c in frame.columns if isinstance(c, str) and c.casefold() ==
                     name.casefold()]
            if len(found) > 1:
                raise ValueError(f"{name}: the DataFrame has the columns "
                                 f"{', '.join(map(repr, found))}; name the one to use, as "
                                 f"{name}='...'")
            if not found:
                raise ValueError(f"{name}: the DataFrame has no column {name!r} (in any case); "
                                 f"name the one to use, as {name}='...'")
            source = found[0]
        if isinstance(source, str):
            if source not in frame.columns:
                raise ValueError(f"{name}: the DataFrame has no column {source!r}")
            if list(frame.columns).count(source) > 1:
                raise ValueError(f"{name}: the DataFrame has {source!r} twice")
            value = frame[source]
            where = f"the column {source!r}"
        else:
            value, where = source, name
        if name in units:
            value = _units.convert(name, where, value, units.pop(name))
        arguments.append(value)
    return arguments
