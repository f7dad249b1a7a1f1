"""Station data as pandas gives it: errors name the element by its labels whatever the index
(text, tuples, a MultiIndex, times, categories), and the DataFrame accessor finds the six
columns by name as the table mode does, giving the table mode's numbers."""

import csv
import io
import subprocess

import numpy as np
import pandas as pd
import pytest
import xarray as xr
from conftest import same_bits

import effrad

TIMES = pd.to_datetime(["2024-07-08 12:00", "2024-07-08 18:00", "2024-07-09 00:00"])

# (index, the text naming its second element, that element's label as EntryError.coordinates
# holds it)
INDEXES = [
    (pd.Index([10, 20, 30]), "20", 20),
    (pd.Index([0.25, 0.5, 0.75]), "0.5", 0.5),
    (pd.Index(["Москва", "Омск", "Tomsk"]), "'Омск'", "Омск"),
    (pd.Index([("Omsk", 1), ("Omsk", 2), ("Tomsk", 1)], tupleize_cols=False), "('Omsk', 2)",
     ("Omsk", 2)),
    (pd.MultiIndex.from_arrays([["Omsk", "Omsk", "Tomsk"], TIMES], names=["station", "time"]),
     "('Omsk', 2024-07-08T18:00)", ("Omsk", TIMES[1])),
    (pd.DatetimeIndex(TIMES), "2024-07-08T18:00", TIMES[1]),
    (pd.DatetimeIndex(TIMES.normalize().unique().append(pd.DatetimeIndex(["2024-07-10"]))),
     "2024-07-09", pd.Timestamp("2024-07-09")),
    (pd.DatetimeIndex(TIMES, tz="UTC"), "2024-07-08T18:00:00+00:00", TIMES[1].tz_localize("UTC")),
    (pd.CategoricalIndex(["a", "b", "c"]), "'b'", "b"),
    (pd.Index(["2024-07-08", "2024-07-09", "2024-07-10"]), "'2024-07-09'", "2024-07-09"),
    (pd.period_range("2024-07", periods=3, freq="M"), "Period('2024-08', 'M')",
     pd.Period("2024-08", "M")),
]


@pytest.mark.parametrize("index, text, label", INDEXES, ids=lambda v: type(v).__name__)
def test_an_error_names_a_series_element_by_its_label_whatever_the_index(index, text, label):
    n = pd.Series([0.5, 1.5, 0.5], index=index)
    with pytest.raises(effrad.EntryError) as error:
        effrad.flux(20.0, 10.0, n, 45, 25.0, 0.95)
    assert str(error.value) == \
        f"n must lie within [0;1]: 1 value is not, the first n.loc[{text}] = 1.5"
    assert error.value.coordinates == {None: label} and error.value.index == (1,)
    # Unchecked, the same Series gives NaN there and the index back.
    F0 = effrad.flux(20.0, 10.0, n, 45, 25.0, 0.95, check=False)
    assert F0.index.equals(index) and np.isnan(F0.iloc[1])


@pytest.mark.parametrize("coordinate, text", [
    (np.array(["2024-07-08T00:00", "2024-07-08T12:00"], dtype="datetime64[ns]"),
     "time=2024-07-08T12:00"),
    (np.array(["2024-07-08", "2024-07-09"], dtype="datetime64[D]"), "time=2024-07-09"),
    (np.array(["Omsk", "Tomsk"]), "time='Tomsk'"),
    (np.array([0.5, 69.75]), "time=69.75"),
    (None, "time=1"),
], ids=["datetime64-ns", "datetime64-D", "text", "float", "no-coordinate"])
def test_an_error_names_a_dataarray_element_by_its_coordinates(coordinate, text):
    coords = {} if coordinate is None else {"time": coordinate}
    n = xr.DataArray([[0.5, 0.5], [0.5, 1.5]], dims=("time", "x"), coords=coords)
    with pytest.raises(effrad.EntryError) as error:
        effrad.flux(20.0, 10.0, n, 45, 25.0, 0.95)
    assert str(error.value) == \
        f"n must lie within [0;1]: 1 value is not, the first n[{text}, x=1] = 1.5"


def stations():
    """A station file's rows as a DataFrame: a text station and a date, a gap, columns named in
    other cases, one the table mode would not find without a name."""
    return pd.DataFrame({
        "station": ["Омск", "Томск", "Барнаул", "Омск"],
        "date": ["2024-07-08", "2024-07-08", "2024-07-08", "2024-07-09"],
        "t": [20.5, -5.25, 18.0, 22.0],
        "TD": [10.0, -10.5, np.nan, 12.5],
        "N": [0.5, 0.3, 0.8, 0.0],
        "Lat": [54.98, 56.5, 53.36, 54.98],
        "t0": [25.0, -8.0, 20.0, 30.0],
        "emissivity": [0.95, 0.9, 0.95, 0.92],
    }).set_index(["station", "date"])


def table_mode(program, frame):
    """effrad --table --full on the frame written as a CSV file, read back with the csv module."""
    text = frame.reset_index().to_csv(index=False)
    out = subprocess.run([program, "--table", "--full", "--columns", "eps=emissivity"],
                         input=text, capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def test_the_dataframe_accessor_finds_the_columns_as_the_table_mode_does(program):
    df = stations()
    F0 = df.effrad.flux(eps="emissivity")
    assert isinstance(F0, pd.Series) and F0.name == "F0" and F0.index.equals(df.index)
    rows = table_mode(program, df)
    assert len(rows) == len(df)
    expected = [float(row["F0"]) if row["F0"] else np.nan for row in rows]
    assert same_bits(F0.to_numpy(), expected)
    assert np.isnan(F0.iloc[2])  # the gap
    q = df.effrad.quantities(eps="emissivity")
    assert isinstance(q, pd.DataFrame) and list(q.columns) == list(effrad.Quantities._fields)
    assert q.index.equals(df.index) and same_bits(q["F0"].to_numpy(), F0.to_numpy())
    # The table mode leaves a row with a gap empty; the quantities that do not read the missing
    # value keep theirs here, so the complete rows are compared.
    complete = [k for k, row in enumerate(rows) if row["F0"]]
    assert complete == [0, 1, 3]
    for name in effrad.Quantities._fields:
        assert same_bits(q[name].to_numpy()[complete],
                         [float(rows[k][name]) for k in complete]), name


KELVIN = stations()["t"] + 273.15


@pytest.mark.parametrize("change, call, T", [
    (lambda df: df, {"eps": 0.95}, None),
    (lambda df: df.rename(columns={"t": "air"}), {"T": "air", "eps": 0.95}, None),
    (lambda df: df, {"eps": pd.Series(0.95, index=stations().index)}, None),
    (lambda df: df.assign(t=KELVIN), {"eps": 95, "units": {"T": "K", "eps": "%"}},
     KELVIN - 273.15),
], ids=["any-case", "named", "a-series", "units"])
def test_columns_by_name_in_any_case_by_keyword_or_given_with_units(change, call, T):
    df = stations()
    T = df["t"] if T is None else T
    expected = effrad.flux(T, df["TD"], df["N"], df["Lat"], df["t0"], 0.95)
    assert same_bits(change(df).effrad.flux(**call).to_numpy(), expected.to_numpy())


@pytest.mark.parametrize("change, call, message", [
    (lambda df: df.drop(columns="N"), {"eps": 0.95},
     r"^n: the DataFrame has no column 'n' \(in any case\)"),
    (lambda df: df.assign(n=0.5), {"eps": 0.95},
     r"^n: the DataFrame has the columns 'N', 'n'; name the one to use"),
    (lambda df: df, {"eps": "epsilon"}, r"^eps: the DataFrame has no column 'epsilon'"),
    (lambda df: df, {"eps": 0.95, "units": {"T": "degF"}},
     r"^T: the units of the column 't' are 'degF'"),
    (lambda df: df, {"eps": 0.95, "units": {"temperature": "K"}}, r"^no argument temperature"),
    (lambda df: df, {"eps": 0.95, "albedo": "x"}, r"^no argument albedo"),
])
def test_a_column_not_found_twice_found_or_in_other_units_is_an_error(change, call, message):
    with pytest.raises((ValueError, TypeError), match=message):
        change(stations()).effrad.flux(**call)


def test_an_error_in_a_column_names_the_row_by_its_labels():
    df = stations()
    df.loc[("Томск", "2024-07-08"), "N"] = 3.0
    message = r"^n must lie within \[0;1\]: 1 value is not, the first n\.loc\[\('Томск', " \
              r"'2024-07-08'\)\] = 3\.0$"
    with pytest.raises(effrad.EntryError, match=message):
        df.effrad.flux(eps=0.95)
