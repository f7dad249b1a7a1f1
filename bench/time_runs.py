"""Runs commands in turn, RUNS rounds, and prints for each run its wall time, its CPU time (user
and system, from wait4: the command and everything it waited for) and its peak memory.

Usage: /usr/bin/python3 bench/time_runs.py RUNS NAME=COMMAND...

Each COMMAND is run by /bin/sh with `exec` under GNU time (the shell's and time's own starts are
the only costs added), its output going where the command redirects it. The peak memory is GNU
time's: wait4's own figure would include this Python process's, which a spawned child inherits
until it runs the command. The commands alternate within a round, so a change in
the machine's load falls on all of them alike. Prints one line a run:
`NAME ROUND WALL_MS CPU_MS PEAK_KIB`. Exits with 1 when a command fails (status above 1: the table
mode gives 1 for a table with refused rows).
"""

import os
import sys
import tempfile
import time


def main():
    runs = int(sys.argv[1])
    commands = [argument.split("=", 1) for argument in sys.argv[2:]]
    memory = os.path.join(tempfile.mkdtemp(), "peak")
    for round_ in range(runs):
        for name, command in commands:
            start = time.perf_counter()
            pid = os.posix_spawn("/usr/bin/time", ["time", "-f", "%M", "-o", memory, "sh", "-c",
                                                   "exec " + command], os.environ)
            _, status, usage = os.wait4(pid, 0)
            wall = time.perf_counter() - start
            code = os.waitstatus_to_exitcode(status)
            if code not in (0, 1):
                sys.exit(f"time_runs: {name} ended with {code}: {command}")
            cpu = usage.ru_utime + usage.ru_stime
            with open(memory) as file:
                peak = file.read().split()[-1]
            print(f"{name} {round_} {wall * 1000:.1f} {cpu * 1000:.1f} {peak}", flush=True)


if __name__ == "__main__":
    main()
