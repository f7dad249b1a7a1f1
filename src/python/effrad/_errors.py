"""The refusal of a value and how its place is named: an index, or the labels of a labelled
array's element (any kind of index: numbers, text, tuples, times, categories)."""

from __future__ import annotations

import datetime
import sys

import numpy as np

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any


class EntryError(ValueError):
    """A refused value: outside its argument's range.

    Besides the message, it holds ``argument`` (its name), ``value``, ``index`` (the position in
    the argument's whole array, a tuple; ``()`` for a scalar; under Dask the global position, not
    the one within a chunk; for a DataArray along its dimensions in the order of the result's) and
    ``coordinates`` (for a DataArray or a pandas Series: the labels of that element by dimension,
    ``{"lat": 10.0, "lon": 20.5}``, a Series' under the key ``None``; otherwise ``None``).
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


BROADCAST = object()  # an axis an argument only broadcasts along


class Place:
    """How an error names the place of a refused value: its index in the argument's own array,
    moved by the chunk's offset under Dask, and its labels for a DataArray or a Series."""

    def __init__(self, labels=None, offsets=None, chunk=None) -> None:
        # per argument: a list of (dimension, labels or None) per axis; the labels are anything
        # indexable by position (a NumPy array, a pandas Index)
        self.labels = labels
        self.offsets = offsets  # per argument: the start of the chunk along each axis
        self.chunk = chunk  # per argument: the chunk's text, "[16:32]"

    def within(self, offsets, chunk) -> Place:
        return Place(self.labels, offsets, chunk)

    def error(self, column, name, rule, count, index, value, ndim) -> EntryError:
        if ndim == 0:
            return EntryError(f"{name} {rule}: {name} = {value!r}", name, value, ())
        if self.offsets is not None:
            index = tuple(i + o for i, o in zip(index, self.offsets[column]))
        coordinates = None
        labels = self.labels[column] if self.labels is not None else None
        if labels is not None:
            coordinates = {}
            for (dimension, axis_labels), i in zip(labels, index):
                if dimension is not BROADCAST:
                    coordinates[dimension] = label(axis_labels, i)
            if list(coordinates) == [None]:  # a Series: its index label
                where = f"{name}.loc[{text(coordinates[None])}]"
            else:
                where = f"{name}[{', '.join(f'{d}={text(v)}' for d, v in coordinates.items())}]"
        else:
            where = f"{name}[{', '.join(str(i) for i in index)}]"

        which = "1 value" if count == 1 else f"{count} values"
        scope = f" in the chunk {name}{self.chunk[column]}" if self.chunk is not None else ""
        verb = "is" if count == 1 else "are"
        return EntryError(f"{name} {rule}: {which}{scope} {verb} not, the first {where} = "
                          f"{value!r}", name, value, index, coordinates)


def label(labels, i: int):
    """The label at position `i` of an axis, as a plain value: a number as Python's, a time as
    NumPy's datetime64 (or pandas' Timestamp), a tuple of a MultiIndex as a tuple of such."""
    if labels is None:
        return i  # a dimension without a coordinate: the position
    return _plain(labels[i])


def _plain(value):
    if isinstance(value, tuple):
        return tuple(_plain(v) for v in value)
    if isinstance(value, np.generic) and value.dtype.kind not in "mMO":
        return value.item()
    return value


def text(value) -> str:
    """A label as a message writes it: times in ISO form without the zeros at the end
    (``2024-07-08T12:00``, ``2024-07-08``), tuples as tuples of such, the rest as repr."""
    if isinstance(value, tuple):
        inner = ", ".join(text(v) for v in value)
        return f"({inner},)" if len(value) == 1 else f"({inner})"
    if _is_missing_time(value):
        return "NaT"
    if isinstance(value, (np.datetime64, datetime.datetime, datetime.date)):
        return _iso(value)
    if isinstance(value, np.timedelta64):
        pandas = sys.modules.get("pandas")
        return str(pandas.Timedelta(value)) if pandas is not None else str(value)
    if isinstance(value, datetime.timedelta):
        return str(value)
    return repr(value)


def _is_missing_time(value) -> bool:
    pandas = sys.modules.get("pandas")
    return pandas is not None and value is pandas.NaT


def _iso(value) -> str:
    if isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
        return value.isoformat()
    pandas = sys.modules.get("pandas")
    if pandas is not None and isinstance(value, pandas.Timestamp):
        if value.tz is not None:
            return value.isoformat()
        value = value.to_datetime64()
    elif isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            return value.isoformat()
        value = np.datetime64(value)
    if np.isnat(value):
        return "NaT"
    date, _, time = np.datetime_as_string(value).partition("T")
    if not time:
        return date  # a date, a month or a year
    clock, _, fraction = time.partition(".")
    fraction = fraction.rstrip("0")
    if fraction:
        return f"{date}T{clock}.{fraction}"
    clock = clock + ":00" * (2 - clock.count(":"))  # hours alone, or hours and minutes
    if clock == "00:00:00":
        return date
    return f"{date}T{clock[:5]}" if clock.endswith(":00") else f"{date}T{clock}"
