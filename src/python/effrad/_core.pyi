# The compiled core of effrad; the package's own functions are its interface.
from typing import Sequence

import numpy as np
from numpy.typing import NDArray

__version__: str
# Name, lower and upper bound (inclusive), and whether the entry is an integer, in the dialogue's
# order.
ENTRIES: tuple[tuple[str, float, float, bool], ...]

def compute(
    inputs: Sequence[NDArray[np.float64]], outputs: Sequence[NDArray[np.float64]], check: bool
) -> bool: ...
def format_result(F0: float) -> str: ...
def parse_real(text: str) -> float | None: ...
def parse_integer(text: str) -> int | None: ...
