"""Writes the tables of observations that scripts/bench times the table mode and its peers on.

Usage: /usr/bin/python3 bench/make_tables.py DIRECTORY [--rows N] [--seed S]

Rows are `station,date,T,Td,n,lat,T0,eps` as a station file has them: station names in Russian,
some holding a comma (so quoted in the CSV), fractional and southern latitudes, and about 2 % of
the rows refused (a value out of its range, `NA`, an empty field). The same rows are written as

    real.csv        `,` separated, UTF-8, a station with a comma quoted
    real-semi.csv   `;` separated with decimal commas, as a spreadsheet in a Russian locale exports
    real.tsv        tab separated

and, for the cost of refused rows against admissible ones, two more CSV files of N rows each:

    good.csv        every row admissible
    bad.csv         every row refused (one value each: out of range, `NA` or empty)

The same seed gives the same bytes.
"""

from __future__ import annotations

import argparse
import csv
import os
import random

STATIONS = [
    "27612",
    "Москва, ВДНХ",
    "Санкт-Петербург",
    "Верхоянск",
    "Якутск",
    "Оймякон",
    "Мурманск",
    "Сочи",
    "Новосибирск, Огурцово",
    "Владивосток",
    "Южно-Сахалинск",
    "Астрахань",
    "Мирный, Антарктида",
    "Беллинсгаузен",
    "Прогресс",
    "Восток",
]

# Where refused rows get their refused value: (column index, text).
REFUSALS = [
    (2, "NA"),  # T missing
    (3, ""),  # Td empty
    (4, "1.25"),  # n above 1
    (2, "55.0"),  # T above 50
    (7, "1.2"),  # eps above 1
    (5, "95.5"),  # latitude beyond 90
    (6, "-60.0"),  # T0 below -50
    (4, "NA"),
]


def admissible(rng: random.Random, index: int) -> list[str]:
    station = STATIONS[index % len(STATIONS)]
    day = index % 365
    date = f"2024-{day // 31 + 1:02d}-{day % 28 + 1:02d}"
    t = rng.uniform(-30.0, 50.0)
    td = max(-30.0, t - rng.uniform(0.0, 20.0))
    n = rng.randrange(0, 101) / 100
    # Latitudes as station lists give them: two decimals, an eighth in the south, some whole.
    lat = rng.uniform(-90.0, 90.0) if rng.random() < 0.25 else rng.uniform(0.0, 90.0)
    lat_text = f"{lat:.0f}" if rng.random() < 0.2 else f"{lat:.2f}"
    t0 = rng.uniform(-50.0, 70.0)
    eps = rng.randrange(80, 101) / 100
    return [station, date, f"{t:.1f}", f"{td:.1f}", f"{n:.2f}", lat_text, f"{t0:.1f}", f"{eps:.2f}"]


def refused(rng: random.Random, row: list[str]) -> list[str]:
    column, text = REFUSALS[rng.randrange(len(REFUSALS))]
    row[column] = text
    return row


def semicolon_row(row: list[str]) -> list[str]:
    # Decimal commas in the numbers; the station and the date as they are.
    return row[:2] + [value.replace(".", ",") for value in row[2:]]


HEADER = ["station", "date", "T", "Td", "n", "lat", "T0", "eps"]


def write_table(path: str, rows, delimiter: str) -> None:
    with open(path, "w", encoding="utf-8", newline="") as file:
        writer = csv.writer(file, delimiter=delimiter, lineterminator="\n",
                            quoting=csv.QUOTE_MINIMAL)
        writer.writerow(HEADER)
        writer.writerows(rows)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--seed", type=int, default=2026)
    args = parser.parse_args()
    os.makedirs(args.directory, exist_ok=True)
    rng = random.Random(args.seed)

    rows = []
    for i in range(args.rows):
        row = admissible(rng, i)
        rows.append(refused(rng, row) if rng.random() < 0.02 else row)
    write_table(os.path.join(args.directory, "real.csv"), rows, ",")
    write_table(os.path.join(args.directory, "real.tsv"), rows, "\t")
    write_table(os.path.join(args.directory, "real-semi.csv"), map(semicolon_row, rows), ";")
    del rows

    write_table(os.path.join(args.directory, "good.csv"),
                (admissible(rng, i) for i in range(args.rows)), ",")
    write_table(os.path.join(args.directory, "bad.csv"),
                (refused(rng, admissible(rng, i)) for i in range(args.rows)), ",")


if __name__ == "__main__":
    main()
