# The compiled core of effrad; the package's own functions are its interface.
import numpy as np
from numpy.typing import NDArray

__version__: str
# Name, lower and upper bound (inclusive) of each entry's values in data, in the dialogue's order.
ENTRIES: tuple[tuple[str, float, float], ...]
# The names of the quantities computed, in their order; the last is the flux F0.
QUANTITIES: tuple[str, ...]
# The most characters a number token can hold.
MAX_TOKEN_LENGTH: int

# NumPy ufuncs over float64: six inputs (T, Td, n, lat, T0, eps); flux gives F0, quantities F1,
# KT, KV, COB, KOB, F0. NaN where a value is refused, and the refusal noted for take_refusal.
flux: np.ufunc
quantities: np.ufunc

def take_refusal() -> bool: ...
def refusals(
    values: NDArray[np.float64], column: int, used: NDArray[np.bool_] | None
) -> tuple[int, int]: ...
def format_result(F0: float) -> str: ...
def parse_real(text: str) -> float | None: ...
def parse_integer(text: str) -> int | None: ...
