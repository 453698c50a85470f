"""Many runs' results as one table: a DataFrame of a row per run, or an xarray Dataset of
every kept profile (run x junction)."""

from __future__ import annotations

from typing import Sequence

from ._errors import ArgumentTypeError


def _outcome(result) -> dict:
    """ok, the errors and the DO minimum of one result, deck or network."""
    row = {"ok": result.ok}
    m = result.minimum_do
    row["minimum_do"] = float("nan") if m is None else float(m.value)
    if hasattr(result, "reaches"):
        row["minimum_do_reach"] = None if m is None else m.reach
    row["minimum_do_junction"] = 0 if m is None else int(m.junction)
    row["minimum_do_mile"] = float("nan") if m is None else float(m.mile)
    if not hasattr(result, "reaches"):
        row["errors"] = result.errors
    return row


def _codes(results) -> list:
    """Every parameter code of the runs, in the order first met."""
    codes = {}
    for r in results:
        for code in r.parameters:
            codes.setdefault(code, None)
    return list(codes)


def results_table(results: Sequence) -> "pandas.DataFrame":
    """The results of many runs as one DataFrame, a row per run.

    Parameters
    ----------
    results : sequence of Result or NetworkResult
        What `run_many` (or `halveron.dask.run_many`) gave, with any `keep`.

    Returns
    -------
    pandas.DataFrame
        Indexed by ``run`` (0, 1, ... in the order given): one column per parameter code
        (NaN where a run left the code unchanged), then ``ok``, ``minimum_do`` (mg/L, NaN
        when the run failed or did not model DO), ``minimum_do_junction`` and
        ``minimum_do_mile`` (``minimum_do_reach`` first for networks) and ``errors``.

    Raises
    ------
    TypeError
        An item is not a result.

    Examples
    --------
    >>> results = halveron.run_many(deck, [{"COXY": p} for p in (-20, 0, 20)], keep="minimum_do")
    >>> halveron.results_table(results).columns.tolist()
    ['COXY', 'ok', 'minimum_do', 'minimum_do_junction', 'minimum_do_mile', 'errors']
    """
    import pandas as pd

    results = list(results)
    for r in results:
        if not hasattr(r, "minimum_do") or not hasattr(r, "parameters"):
            raise ArgumentTypeError(f"results must be results of runs, not {type(r).__name__}")
    codes = _codes(results)
    rows = []
    for r in results:
        row = {code: float(r.parameters.get(code, float("nan"))) for code in codes}
        row.update(_outcome(r))
        rows.append(row)
    frame = pd.DataFrame(rows, index=pd.RangeIndex(len(rows), name="run"))
    if not rows:
        frame = pd.DataFrame(columns=codes + ["ok", "minimum_do", "minimum_do_junction", "minimum_do_mile", "errors"])
        frame.index.name = "run"
    return frame


def to_xarray(results: Sequence) -> "xarray.Dataset":
    """The results of many runs of one deck as an xarray Dataset.

    Parameters
    ----------
    results : sequence of Result
        What `run_many` gave for one deck (every run has the same junctions), with any
        `keep`. For a network, give one reach's results: ``[r.reach("MAIN") for r in results]``.

    Returns
    -------
    xarray.Dataset
        Dimensions ``run`` and ``junction`` (1 at the downstream end); coordinates ``mile``
        and ``km`` along the junctions and one per parameter code along the runs (NaN where
        a run left it unchanged); a variable (run, junction) per kept quantity, named as the
        profile columns (``dissolved_oxygen``, ...; NaN for a run that failed), with its
        English unit in ``attrs["units"]``; and ``ok``, ``minimum_do`` and
        ``minimum_do_mile`` along the runs.

    Raises
    ------
    TypeError
        An item is not a Result of a deck (a NetworkResult, say).
    ValueError
        The runs do not share their junctions (results of different decks).

    Examples
    --------
    >>> results = halveron.run_many(deck, [{"COXY": p} for p in (-20, 0, 20)], keep="dissolved_oxygen")
    >>> data = halveron.to_xarray(results)
    >>> data["dissolved_oxygen"].dims
    ('run', 'junction')
    """
    import numpy as np
    import xarray as xr

    from ._errors import ArgumentError
    from ._result import Result

    results = list(results)
    for r in results:
        if not isinstance(r, Result):
            raise ArgumentTypeError(f"to_xarray takes Results of one deck, not {type(r).__name__}"
                                    " (for a network, give one reach's: [r.reach(NAME) for r in results])")
    shaped = [r for r in results if r.ok and r._record.points > 0]
    points = shaped[0]._record.points if shaped else 0
    if any(r._record.points != points for r in shaped):
        raise ArgumentError("to_xarray takes runs of one deck: these runs have different junctions")
    with_profiles = [r for r in shaped if r.kept is None or 0 in r.kept]
    if not with_profiles:
        points = 0  # lean results without profiles: the runs' outcomes only
    columns = {}
    for r in with_profiles:
        for row in r._columns():
            columns.setdefault(row["column"], row)
    coords = {"run": np.arange(len(results)), "junction": np.arange(1, points + 1)}
    if with_profiles:
        first = with_profiles[0]
        coords["mile"] = ("junction", np.asarray(first._record.mile))
        coords["km"] = ("junction", np.asarray(first._record.records[0]))
    for code in _codes(results):
        coords[code] = ("run", np.array([float(r.parameters.get(code, np.nan)) for r in results]))
    data = {}
    for name, row in columns.items():
        values = np.full((len(results), points), np.nan, dtype=np.float32)
        for k, r in enumerate(results):
            if r.ok and r._record.points == points and row in r._columns():
                values[k] = r._record.records[row["record"]]
        data[name] = (("run", "junction"), values, {"units": row["unit"], "long_name": row["caption"]})
    outcome = [_outcome(r) for r in results]
    data["ok"] = ("run", np.array([o["ok"] for o in outcome], dtype=bool))
    data["minimum_do"] = ("run", np.array([o["minimum_do"] for o in outcome], dtype=np.float32), {"units": "mg/L"})
    data["minimum_do_mile"] = ("run", np.array([o["minimum_do_mile"] for o in outcome], dtype=np.float32),
                               {"units": "mi"})
    return xr.Dataset(data, coords=coords)
