"""The units the package understands, by the text of a ``units`` attribute, and what to do to the
values in each: one table for effrad.flux on DataArrays and Series, and for the accessors."""

from __future__ import annotations

import numpy as np

# Each group: the spellings, and the conversion to the argument's own unit (None: as they are).
# Conversions work in float64, whatever the values' own dtype: a float32 Kelvin grid is widened
# first, so that its °C are the doubles K - 273.15, as written.
_CELSIUS = ("degC", "degree_C", "degrees_C", "deg_C", "°C", "Celsius", "celsius",
            "degree_Celsius", "degrees_Celsius")
_KELVIN = ("K", "kelvin", "Kelvin", "degK", "degree_K", "degrees_K")
_FRACTION = ("1", "", "fraction", "0-1", "(0 - 1)", "0 - 1")
_PERCENT = ("%", "percent")
_DEGREES_NORTH = ("degrees_north", "degree_north", "degrees_N", "degree_N", "degN", "°N",
                  "degrees", "degree", "°")


def _widened(values):
    if hasattr(values, "astype"):
        return values.astype(np.float64)  # a DataArray or a Series stays one, lazy if it was
    return np.asarray(values, dtype=np.float64)


def _kelvin(values):
    return _widened(values) - 273.15


def _percent(values):
    return _widened(values) / 100


_TEMPERATURE = ((_CELSIUS, None), (_KELVIN, _kelvin))
_SHARE = ((_FRACTION, None), (_PERCENT, _percent))
UNITS = {
    "T": _TEMPERATURE, "Td": _TEMPERATURE, "T0": _TEMPERATURE,
    "n": _SHARE, "eps": _SHARE,
    "lat": ((_DEGREES_NORTH, None),),
}


def convert(argument: str, source: str, values, units):
    """`values` (a DataArray or a Series, kept lazy) of the argument in its own unit, from the
    `units` they are given in; a ValueError naming `source` (the variable, column or argument)
    and its units when the table does not have them."""
    text = str(units).strip()
    for spellings, conversion in UNITS[argument]:
        if text in spellings:
            return values if conversion is None else conversion(values)
    known = ", ".join(repr(u) for spellings, _ in UNITS[argument] for u in spellings if u)
    raise ValueError(f"{argument}: the units of {source} are {text!r}; effrad understands "
                     f"{known} (or no units attribute)")


def spellings(argument: str) -> tuple[str, ...]:
    return tuple(u for group, _ in UNITS[argument] for u in group)
