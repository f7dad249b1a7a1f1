"""The computation over Dask arrays: one task per chunk of the broadcast arguments, nothing
computed until asked; what is already in memory is checked at once."""

from __future__ import annotations

import math

import dask.array as da
import numpy as np
from dask.array.core import unify_chunks

from . import _numpy
from ._errors import Place
from ._numpy import NAMES, Kind


def compute(kind: Kind, args, check: bool, place: Place) -> tuple:
    arrays = []
    for name, value in zip(NAMES, args):
        if isinstance(value, da.Array):
            _numpy.check_dtype(name, value.dtype)
            if any(math.isnan(size) for sizes in value.chunks for size in sizes):
                raise ValueError(
                    f"{name} is a Dask array of unknown chunk sizes, which cannot be lined up "
                    f"with the other arguments: compute them first ({name}.compute_chunk_sizes())")
        else:
            value = _numpy.as_input(name, value)
        arrays.append(value)
    in_memory = [k for k, a in enumerate(arrays) if not isinstance(a, da.Array)]
    if check:
        # Known before any chunk is computed: refused now, not halfway through a write.
        _numpy.check_now(arrays, place, in_memory)
    for k in in_memory:
        arrays[k] = da.from_array(arrays[k]) if arrays[k].ndim else arrays[k][()]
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
        results = _numpy.compute(kind, blocks, check, None, True, place.within(offsets, texts))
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
