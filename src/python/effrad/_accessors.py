"""``ds.effrad`` on xarray Datasets and ``df.effrad`` on pandas DataFrames, registered when
xarray or pandas is imported, whether before effrad or after it, without effrad importing either."""

from __future__ import annotations

import sys
import threading

from ._numpy import NAMES


class DatasetAccessor:
    """``ds.effrad``: the computation over the variables of an xarray Dataset.

    ``ds.effrad.flux()`` takes the six arguments from the variables (or coordinates) named ``T``,
    ``Td``, ``n``, ``lat``, ``T0`` and ``eps``; keywords name others, or give a number or a
    DataArray (``ds.effrad.flux(T="t2m", Td="d2m", n="tcc", T0="skt", eps=0.95)``). Each
    variable's ``units`` attribute, a DataArray's given as a keyword too, is converted as
    :func:`effrad.flux` converts it (widened to float64 first):

    - ``T``, ``Td``, ``T0``: ``degC``, ``°C``, ``celsius``, ``degree_Celsius`` (…) as they are;
      ``K``, ``kelvin``: minus 273.15;
    - ``n``, ``eps``: ``1``, ``(0 - 1)``, ``fraction`` or no text as they are; ``%``,
      ``percent``: divided by 100;
    - ``lat``: ``degrees_north``, ``degree_north``, ``degrees_N`` (…), -90 … 90.

    Without a ``units`` attribute a variable is taken in the argument's own unit. Any other units
    are a ``ValueError`` naming the variable and its units, as is a name the Dataset lacks.
    ``check`` and ``join`` are those of :func:`effrad.flux`. The results are those of
    :func:`effrad.flux` and :func:`effrad.quantities` for the variables as DataArrays.
    """

    def __init__(self, dataset) -> None:
        self._dataset = dataset

    def flux(self, *, check: bool = True, join: str = "exact", **names):
        """``F0`` of the Dataset's variables, a DataArray (see :class:`DatasetAccessor`)."""
        from . import flux
        return flux(*self._arguments(names), check=check, join=join)

    def quantities(self, *, check: bool = True, join: str = "exact", **names):
        """The six quantities of the Dataset's variables, DataArrays (see
        :class:`DatasetAccessor`)."""
        from . import quantities
        return quantities(*self._arguments(names), check=check, join=join)

    def _arguments(self, names: dict) -> list:
        unknown = sorted(set(names) - set(NAMES))
        if unknown:
            raise TypeError(f"no argument {', '.join(unknown)}: the arguments are "
                            f"{', '.join(NAMES)}")
        arguments = []
        for name in NAMES:
            source = names.get(name, name)
            if not isinstance(source, str):
                arguments.append(source)  # a number, or an array the caller made
                continue
            if source not in self._dataset.variables:
                raise ValueError(f"{name}: the Dataset has no variable {source!r}; name the one "
                                 f"to use, as {name}='...'")
            arguments.append(self._dataset[source])
        return arguments


class DataFrameAccessor:
    """``df.effrad``: the computation over the columns of a pandas DataFrame, one row an
    observation.

    ``df.effrad.flux()`` takes the six arguments from the columns named ``T``, ``Td``, ``n``,
    ``lat``, ``T0`` and ``eps`` in any case (``t``, ``TD``, ``Lat``), as the table mode finds
    them; keywords name other columns, or give a number or a Series
    (``df.effrad.flux(T="temp", Td="dew", eps=0.95)``). Two columns that both match a name are an
    error, as is a name the DataFrame lacks. ``units`` maps an argument to the units of its column
    (``units={"T": "K", "n": "%"}``), converted as :func:`effrad.flux` converts a ``units``
    attribute. The index is kept: ``flux()`` gives a Series named ``F0``, ``quantities()`` a
    DataFrame of the six quantities. ``check`` is that of :func:`effrad.flux`.
    """

    def __init__(self, frame) -> None:
        self._frame = frame

    def flux(self, *, check: bool = True, units: dict | None = None, **names):
        """``F0`` of the DataFrame's rows, a Series (see :class:`DataFrameAccessor`)."""
        from . import _pandas, flux
        return flux(*_pandas.columns(self._frame, names, units), check=check)

    def quantities(self, *, check: bool = True, units: dict | None = None, **names):
        """The six quantities of the DataFrame's rows, a DataFrame (see
        :class:`DataFrameAccessor`)."""
        import pandas as pd

        from . import _pandas, quantities
        results = quantities(*_pandas.columns(self._frame, names, units), check=check)
        return pd.concat(list(results), axis=1)


# ---- Registration -------------------------------------------------------------------------------

_registered: set[str] = set()
_lock = threading.Lock()


def _register_xarray(module) -> None:
    module.register_dataset_accessor("effrad")(DatasetAccessor)


def _register_pandas(module) -> None:
    module.api.extensions.register_dataframe_accessor("effrad")(DataFrameAccessor)


_REGISTER = {"xarray": _register_xarray, "pandas": _register_pandas}


def register(name: str) -> None:
    """Registers the accessor of the module `name` (imported by now), once."""
    with _lock:
        if name in _registered:
            return
        _registered.add(name)
    _REGISTER[name](sys.modules[name])


class _Loader:
    """The module's own loader, which registers the accessor once the module is executed.
    (Loaders and finders are duck-typed; importlib.abc itself would cost the import time.)"""

    def __init__(self, loader, name: str) -> None:
        self._loader = loader
        self._name = name

    def create_module(self, found):
        return self._loader.create_module(found)

    def exec_module(self, module) -> None:
        self._loader.exec_module(module)
        register(self._name)

    def __getattr__(self, attribute):
        return getattr(self._loader, attribute)


class _Finder:
    """Finds nothing itself: when xarray or pandas is about to be imported, it lets the other
    finders find it and wraps its loader."""

    def find_spec(self, fullname, path, target=None):
        if fullname not in _REGISTER or fullname in _registered:
            return None
        for finder in sys.meta_path:
            if finder is self or not hasattr(finder, "find_spec"):
                continue
            found = finder.find_spec(fullname, path, target)
            if found is not None:
                break
        else:
            return None
        if found.loader is None or not hasattr(found.loader, "exec_module"):
            return None
        found.loader = _Loader(found.loader, fullname)
        return found


def _initializing(module) -> bool:
    """Whether the module is still being executed (imported in the middle of its own import)."""
    return bool(getattr(getattr(module, "__spec__", None), "_initializing", False))


def install() -> None:
    """Registers the accessors of the modules already imported, and of the others when they
    are."""
    for name in _REGISTER:
        module = sys.modules.get(name)
        if module is not None and not _initializing(module):
            register(name)
    if not any(isinstance(finder, _Finder) for finder in sys.meta_path):
        sys.meta_path.insert(0, _Finder())
