"""The result of one run, with its profiles as pandas tables."""

from collections import namedtuple
from functools import lru_cache

from . import _halveron
from ._errors import ArgumentError

#: The plot records the summary of predicted concentrations reads.
SUMMARY_RECORDS = (0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 31)

Message = namedtuple("Message", "text line")
Message.__doc__ = """A message of the program.

Attributes
----------
text : str
    The line as the program writes it (' ***** ...').
line : int
    The deck line being read when it arose (0: before the first).
"""

MinimumDo = namedtuple("MinimumDo", "value junction mile")
MinimumDo.__doc__ = """The lowest dissolved oxygen over every junction.

Attributes
----------
value : float
    mg/L.
junction : int
    Where it lies (1 at the downstream end).
mile : float
    Its river mile.
"""


@lru_cache(maxsize=None)
def _record_rows():
    """The plot record table; `column` is each quantity's name in every table of the package."""
    rows = _halveron.record_table()
    for row in rows:
        row["column"] = row["name"]
    return tuple(rows)


def _name(record):
    return _record_rows()[record]["name"]


def quantities() -> "pandas.DataFrame":
    """The quantities a run gives, one per plot record.

    Returns
    -------
    pandas.DataFrame
        Indexed by the quantity's name (the column name of `Result.profiles`, `summary`,
        `to_xarray` and `keep=`): record number, caption, English and metric unit, metric
        factor (English value times factor), the model quantity it carries and whether it
        lies at junctions or in channels. Reserved records are left out.

    Examples
    --------
    >>> halveron.quantities().loc["dissolved_oxygen", "record"]
    5
    """
    import pandas as pd

    rows = [r for r in _record_rows()[1:] if not r["reserved"]]
    frame = pd.DataFrame(rows).set_index("column")
    return frame[["record", "caption", "unit", "metric_unit", "metric_factor", "quantity", "at"]]


def sensitivity_codes() -> "pandas.DataFrame":
    """The codes a run can change.

    Returns
    -------
    pandas.DataFrame
        Indexed by code: caption, unit (per cent, or degrees for TEMP) and what a change acts on.

    Examples
    --------
    >>> halveron.sensitivity_codes().loc["TEMP", "unit"]
    'degrees'
    """
    import pandas as pd

    return pd.DataFrame(_halveron.sensitivity_codes()).set_index("code")


class Result:
    """The result of one run, from `Deck.run` or `run_many`.

    Attributes
    ----------
    ok : bool
        The run ended without errors.
    errors : int
        The number of errors counted.
    messages : list of Message
        The program's messages with their deck lines.
    window_lines : list of str
        Every line the run wrote to the main window (empty in a lean result).
    profiles : pandas.DataFrame
        By junction (1 = downstream end): mile, km and one column per modelled quantity, in
        English units (see `units`; `profiles_metric()` in metric ones).
    records : numpy.ndarray
        float32 (41, junctions): the plot records as the plot data files hold them, record 0
        being the distance in km (NaN rows for records a lean result did not keep).
    minimum_do : MinimumDo or None
        None when DO was not modelled or the run failed.
    summary : pandas.DataFrame
        The report's summary of predicted concentrations.
    report : str or None
        The report text with ``report=True``.
    parameters : dict
        The changes the run was made with.
    provenance : dict
        The run record's fields: where the result came from.
    kept : tuple of int or None
        The records a lean result holds.

    Results pickle, a lean one without what it did not keep.

    Examples
    --------
    >>> result = deck.run({"COXY": 20.0})
    >>> result.profiles["dissolved_oxygen"].min() == result.minimum_do.value
    True
    """

    __slots__ = ("_record", "_profiles", "_parameters", "_provenance")

    def __init__(self, record, parameters=None, provenance=None):
        self._record = record
        self._profiles = None
        self._parameters = dict(parameters) if parameters else {}
        self._provenance = provenance

    @property
    def parameters(self):
        """The changes the run was made with, {code: value} ({} for the deck as it stands)."""
        return dict(self._parameters)

    @property
    def provenance(self):
        """Where the result came from, as a dict of the run record's fields (see
        docs/outputs.md): the program's version and source revision, the folder, the clock,
        the start and end of the call, every input with its size and SHA-256 (a deck held in
        memory hashed as it was run), the report switches, the number of runs; and the call
        (``"call"``) and this run's ``"parameters"``. None for a result rebuilt without one."""
        if self._provenance is None:
            return None
        record = self._provenance.record()
        record["parameters"] = dict(self._parameters)
        return record

    @property
    def kept(self):
        """The plot record numbers a lean result of `run_many(..., keep=...)` holds (record 0,
        the distances, with any other), or None when it holds everything."""
        numbers = self._record.kept_records
        return None if numbers is None else tuple(numbers)

    ok = property(lambda self: self._record.ok, doc="Whether the run ended without errors.")
    errors = property(lambda self: self._record.errors, doc="The number of errors the run counted.")
    window_lines = property(lambda self: self._record.window_lines,
                            doc="Every line the run wrote to the main window (empty in a lean result).")
    title = property(lambda self: self._record.title, doc="The deck's title card, trailing blanks removed.")
    report = property(lambda self: self._record.report, doc="The report text with report=True, else None.")
    records = property(lambda self: self._record.records,
                       doc="float32 (41, junctions): the plot records, record 0 the distance in km.")

    @property
    def messages(self) -> "list[Message]":
        """The program's messages, each with the deck line being read when it arose."""
        return [Message(t, n) for t, n in self._record.messages]

    @property
    def minimum_do(self) -> "MinimumDo | None":
        """The lowest DO over every junction; None when DO was not modelled or the run failed."""
        m = self._record.minimum_do
        return None if m is None else MinimumDo(*m)

    @property
    def modelled(self):
        """Per group number 1..13, whether the run modelled it (index 0 is unused)."""
        return self._record.modelled

    def _columns(self):
        """The record rows of every quantity the run modelled (and kept)."""
        modelled = self._record.modelled
        kept = self._record.kept_records
        rows = []
        for row in _record_rows()[1:]:
            if row["reserved"] or (row["modelled_flag"] and not modelled[row["modelled_flag"]]):
                continue
            if kept is not None and row["record"] not in kept:
                continue
            rows.append(row)
        return rows

    @property
    def profiles(self):
        """The profiles in English units: a DataFrame indexed by junction (1 at the downstream
        end), with the river mile, the river km and one float32 column per modelled quantity.
        `profiles.attrs["units"]` names each column's unit."""
        if self._profiles is None:
            self._profiles = self._frame(metric=False)
        return self._profiles.copy()

    def profiles_metric(self):
        """The profiles with every quantity in metric units (m, m/s, cu m/s, ...)."""
        return self._frame(metric=True)

    @property
    def units(self):
        """{column: English unit} of `profiles`."""
        return self.profiles.attrs["units"]

    def _frame(self, metric):
        import numpy as np
        import pandas as pd

        records = self._record.records
        points = records.shape[1]
        kept = self._record.kept_records
        if kept is not None and 0 not in kept:
            points = 0  # a lean result without profiles
            records = records[:, :0]
        data = {"mile": self._record.mile[:points], "km": records[0]}
        units = {"mile": "mi", "km": "km"}
        for row in self._columns():
            values = records[row["record"]]
            if metric and row["metric_factor"] != 1.0:
                values = values * np.float32(row["metric_factor"])
            data[row["column"]] = values
            units[row["column"]] = row["metric_unit" if metric else "unit"]
        index = pd.RangeIndex(1, points + 1, name="junction")
        frame = pd.DataFrame(data, index=index)
        frame.attrs["units"] = units
        return frame

    @property
    def summary(self):
        """The summary of predicted concentrations as the report gives it: one row per
        junction from the upstream end down, with kilometre, mile, flow (cfs), temperature
        and every concentration (nbod when an NBOD group ran, else nh3 and no3)."""
        import pandas as pd

        r = self._record.records
        nbod = self._record.modelled[8]
        # The report's columns in its order, named as the profiles name them.
        records = [0, None, 31, 1, 6] + ([8] if nbod else [9, 10]) + [5, 2, 3, 12, 13, 4]
        columns = [("mile" if k is None else _name(k), k) for k in records]
        kept = self._record.kept_records
        if kept is not None and not set(SUMMARY_RECORDS) <= set(kept):
            raise ArgumentError("the summary was not kept: run_many(..., keep=('summary',)) keeps it")
        data = {name: (self._record.mile if k is None else r[k])[::-1] for name, k in columns}
        index = pd.Index(range(r.shape[1], 0, -1), name="junction")
        return pd.DataFrame(data, index=index)

    def __reduce__(self):
        return (Result, (self._record, self._parameters, self._provenance))

    def __repr__(self):
        state = "ok" if self.ok else f"{self.errors} error(s)"
        return f"<halveron.Result {state}, {self._record.points} junctions, minimum DO {self.minimum_do}>"
