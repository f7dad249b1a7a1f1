# The public interface of effrad, as its docstrings describe it.
from typing import Any, Hashable, NamedTuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

__version__: str
ENTRY_RANGES: dict[str, tuple[float, float]]
Result = Union[NDArray[np.float64], np.float64]

class _Ufuncs(NamedTuple):
    flux: np.ufunc
    quantities: np.ufunc

ufuncs: _Ufuncs

class Quantities(NamedTuple):
    F1: Any
    KT: Any
    KV: Any
    COB: Any
    KOB: Any
    F0: Any

class EntryError(ValueError):
    argument: str
    value: float
    index: tuple[int, ...]
    coordinates: dict[Hashable, Any] | None
    def __init__(
        self,
        message: str,
        argument: str,
        value: float,
        index: tuple[int, ...],
        coordinates: dict[Hashable, Any] | None = ...,
    ) -> None: ...

# NumPy arrays and scalars give Result; masked arrays, pandas Series, xarray DataArrays and Dask
# arrays give the same kind of object.
def flux(
    T: ArrayLike,
    Td: ArrayLike,
    n: ArrayLike,
    lat: ArrayLike,
    T0: ArrayLike,
    eps: ArrayLike,
    *,
    check: bool = ...,
    out: NDArray[np.float64] | tuple[NDArray[np.float64]] | None = ...,
    where: ArrayLike = ...,
    join: str = ...,
) -> Any: ...
def quantities(
    T: ArrayLike,
    Td: ArrayLike,
    n: ArrayLike,
    lat: ArrayLike,
    T0: ArrayLike,
    eps: ArrayLike,
    *,
    check: bool = ...,
    out: tuple[NDArray[np.float64] | None, ...] | None = ...,
    where: ArrayLike = ...,
    join: str = ...,
) -> Quantities: ...
def format_result(F0: float) -> str: ...
def parse_real(text: str) -> float: ...
def parse_integer(text: str) -> int: ...

class DatasetAccessor:
    def __init__(self, dataset: Any) -> None: ...
    def flux(self, *, check: bool = ..., join: str = ..., **names: Any) -> Any: ...
    def quantities(self, *, check: bool = ..., join: str = ..., **names: Any) -> Quantities: ...

class DataFrameAccessor:
    def __init__(self, frame: Any) -> None: ...
    def flux(
        self, *, check: bool = ..., units: dict[str, str] | None = ..., **names: Any
    ) -> Any: ...
    def quantities(
        self, *, check: bool = ..., units: dict[str, str] | None = ..., **names: Any
    ) -> Any: ...
