"""Compares the column F of two tables row by row, as the two programs that wrote them would be
read: Python's csv module, each file's separator taken from its header line (a tab, else `;`,
else `,`), F found by its name, a decimal comma read as a point.

Usage: /usr/bin/python3 bench/compare_flux.py REFERENCE OTHER [NAME]

REFERENCE is `effrad --table`'s output (its input columns pass through, so each row's inputs are
read there). Rows whose F differ only because the two computed in different precisions are
counted, not failed: the formula in double arithmetic lands within 1e-9 of a half hundredth,
where the last digit turns on the last bits (the program computes in the x87 unit's extended
precision). Prints one line: NAME, rows, equal rows, rows differing at such a tie. Exits with 1
on a different number of rows, a missing F, or any other difference.
"""

import csv
import math
import sys

CLOUD = [0.50, 0.52, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65, 0.68, 0.70, 0.72, 0.74, 0.76, 0.78,
         0.80, 0.82]


def rows(path):
    with open(path, encoding="utf-8", newline="") as file:
        first = file.readline()
        delimiter = "\t" if "\t" in first else ";" if ";" in first else ","
        file.seek(0)
        reader = csv.reader(file, delimiter=delimiter)
        header = next(reader)
        yield header
        for row in reader:
            yield [field.replace(",", ".") for field in row] if delimiter == ";" else row


def flux(t, td, n, lat, t0, d):
    band = min(int(abs(lat)) // 5, 15)
    x = t + 273.15
    x4 = x * x * x * x
    y = t0 + 273.15
    y4 = y * y * y * y
    kv = 0.264 - td * 0.0057
    kob = 1 - n * n * CLOUD[band]
    return (kv * 5.67e-8 * x4 * kob + 5.67e-8 * (y4 - x4)) * d


def at_tie(value):
    hundredths = value * 100
    return abs(hundredths - math.floor(hundredths) - 0.5) < 1e-9


def main():
    reference, other = rows(sys.argv[1]), rows(sys.argv[2])
    name = sys.argv[3] if len(sys.argv) > 3 else sys.argv[2]
    header, other_header = next(reference), next(other)
    if "F" not in header or "F" not in other_header:
        sys.exit(f"{name}: no column F")
    f, other_f = header.index("F"), other_header.index("F")
    inputs = [header.index(column) for column in ("T", "Td", "n", "lat", "T0", "eps")]
    count = equal = ties = 0
    failures = []
    for line, (row, other_row) in enumerate(zip(reference, other), start=2):
        count += 1
        a, b = row[f], other_row[other_f]
        if a == b or (a and b and float(a) == float(b)):
            equal += 1
            continue
        if a and b and abs(float(a) - float(b)) < 0.0101 and \
                at_tie(flux(*(float(row[k]) for k in inputs))):
            ties += 1
            continue
        failures.append(f"line {line}: {a!r} against {b!r}")
    rest = sum(1 for _ in reference) + sum(1 for _ in other)
    print(f"{name}: {count} rows, {equal} equal, {ties} differing at a tie of double arithmetic")
    if rest:
        failures.append(f"the tables have different numbers of rows ({rest} left over)")
    if failures:
        print("\n".join(failures[:10]), file=sys.stderr)
        sys.exit(f"{name}: {len(failures)} rows differ from effrad's F")


if __name__ == "__main__":
    main()
