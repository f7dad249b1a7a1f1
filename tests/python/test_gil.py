"""The compiled loop releases the GIL: another thread runs Python code while a computation is
inside it. Deterministic: with a switch interval of minutes, a thread that holds the GIL keeps it
until it lets it go, so the main thread can run meanwhile only if the loop released it."""

import linecache
import sys
import threading

import numpy as np

import effrad


def test_another_thread_runs_while_the_loop_computes():
    T = np.linspace(-30.0, 50.0, 5_000_000)  # long enough to be caught inside on a busy machine
    state = {"in_flux": False, "done": False}

    def compute():
        state["in_flux"] = True
        effrad.flux(T, 10.0, 0.5, 45.0, 25.0, 0.95)  # float64 throughout: nothing to convert
        state["done"] = True

    worker = threading.Thread(target=compute)
    interval = sys.getswitchinterval()
    sys.setswitchinterval(300.0)
    try:
        worker.start()  # returns once the worker lets the GIL go
        seen = dict(state)
        frame = sys._current_frames().get(worker.ident)
        where = linecache.getline(frame.f_code.co_filename, frame.f_lineno) if frame else ""
    finally:
        sys.setswitchinterval(interval)
        worker.join()
    assert seen == {"in_flux": True, "done": False}, "the worker kept the GIL through flux"
    assert "kind.ufunc(" in where, f"the worker let the GIL go elsewhere: {where.strip()!r}"
    assert state["done"]
