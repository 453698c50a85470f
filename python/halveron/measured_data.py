"""The measured-data file (stations, standards, markers, segment boundaries) as DataFrames."""

import os
from collections import namedtuple

from . import _halveron
from ._errors import input_file

MeasuredData = namedtuple("MeasuredData", "stations values standards markers segments")
MeasuredData.__doc__ = """The measured-data file's contents.

stations   index station (1..): label, mile (as the file gives it), km
values     one row per station and quantity measured: station, label, mile, km, record,
           quantity (the profile column name), min, mean, max
standards  record, quantity, value, km_upper, km_lower
markers    km, label
segments   km of each segment boundary
Distances are river kilometres, as the graph places them; the stations' river miles are
given as well."""


def read(path: "str | os.PathLike") -> MeasuredData:
    """Reads the measured-data file at `path` with the program's own reader.

    Parameters
    ----------
    path : str or os.PathLike
        The measured-data file (the one a deck names after its HALT card, say).

    Returns
    -------
    MeasuredData
        Its stations, values, standards, markers and segments as DataFrames.

    Raises
    ------
    FileNotFoundError
        No file at `path` (`halveron.MissingFileError`).
    halveron.DeckError
        A card cannot be read (the program's messages).

    Examples
    --------
    >>> data = halveron.measured_data.read("examples/cobb_river.ovl")
    >>> data.stations.loc[1, ["label", "mile", "km"]].tolist()
    ['C01', 28.0, 45.05...]
    """
    import pandas as pd

    from ._result import _record_rows

    raw = _halveron.read_measured_data(os.path.abspath(input_file(path, "path")))
    column = {row["record"]: row["column"] or row["label"] for row in _record_rows()}
    stations = pd.DataFrame(
        [(k, label, mile, km) for k, label, km, _, mile in raw["stations"]],
        columns=["station", "label", "mile", "km"],
    ).set_index("station")
    values = pd.DataFrame(
        [
            (k, label, mile, km, r, column.get(r, ""), lo, mean, hi)
            for k, label, km, measured, mile in raw["stations"]
            for r, lo, mean, hi in measured
        ],
        columns=["station", "label", "mile", "km", "record", "quantity", "min", "mean", "max"],
    )
    standards = pd.DataFrame(
        [(r, column.get(r, ""), v, up, low) for r, v, up, low in raw["standards"]],
        columns=["record", "quantity", "value", "km_upper", "km_lower"],
    )
    markers = pd.DataFrame(raw["markers"], columns=["km", "label"])
    markers["label"] = markers["label"].str.rstrip()
    segments = pd.DataFrame({"km": raw["boundaries"]})
    for frame in (stations, values, standards, markers, segments):
        _as_stored(frame)
    return MeasuredData(stations, values, standards, markers, segments)


def _as_stored(frame):
    """Real columns as the 32-bit values the reader stored, not widened to 64 bits."""
    for name in frame.columns:
        if frame[name].dtype.kind == "f":
            frame[name] = frame[name].astype("float32")
