"""The flux of effective radiation over a CSV of observations with pandas, as a yardstick for
`effrad --table`: read_csv, the formula over the columns in NumPy double arithmetic, to_csv with F
in two decimals, empty for a row with a missing or out-of-range value.

Usage: /usr/bin/python3 bench/real_tables_pandas.py INPUT.csv OUTPUT.csv
"""

import sys

import numpy as np
import pandas as pd

CLOUD = np.array([0.50, 0.52, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65, 0.68, 0.70, 0.72, 0.74, 0.76,
                  0.78, 0.80, 0.82])
RANGES = {"T": (-30, 50), "Td": (-30, 50), "n": (0, 1), "lat": (-90, 90), "T0": (-50, 200),
          "eps": (0, 1)}


def main() -> None:
    table = pd.read_csv(sys.argv[1], dtype={"station": str, "date": str}, keep_default_na=False,
                        na_values={name: ["NA", ""] for name in RANGES})
    admissible = np.ones(len(table), dtype=bool)
    for name, (low, high) in RANGES.items():
        admissible &= table[name].between(low, high).to_numpy()
    band = np.minimum(np.floor(np.abs(table["lat"].fillna(0).to_numpy())) // 5, 15).astype(int)
    x = table["T"].to_numpy() + 273.15
    x4 = x * x * x * x
    y = table["T0"].to_numpy() + 273.15
    y4 = y * y * y * y
    kv = 0.264 - table["Td"].to_numpy() * 0.0057
    n = table["n"].to_numpy()
    kob = 1 - n * n * CLOUD[band]
    flux = (kv * 5.67e-8 * x4 * kob + 5.67e-8 * (y4 - x4)) * table["eps"].to_numpy()
    table["F"] = np.where(admissible, flux, np.nan)
    table.to_csv(sys.argv[2], index=False, float_format="%.2f", na_rep="",
                 lineterminator="\n")


if __name__ == "__main__":
    main()
