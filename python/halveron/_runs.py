"""Many runs of one deck on threads of this process."""

import datetime
import os
from typing import Mapping, Sequence

from . import _halveron
from ._errors import ArgumentError, ArgumentTypeError, count_argument, flag_argument, input_file
from ._provenance import Provenance, deck_inputs, now
from ._result import Result


def parameter_list(parameter_sets):
    """The parameter sets as a list of mappings; a DataFrame gives one set per row."""
    if hasattr(parameter_sets, "to_dict") and hasattr(parameter_sets, "columns"):
        return [{k: v for k, v in row.items() if v == v} for row in parameter_sets.to_dict("records")]
    if isinstance(parameter_sets, (str, bytes)) or hasattr(parameter_sets, "items"):
        raise ArgumentTypeError("parameter_sets must be a sequence of mappings {code: value} or a DataFrame, "
                                f"not one {type(parameter_sets).__name__}")
    try:
        return list(parameter_sets)
    except TypeError:
        raise ArgumentTypeError("parameter_sets must be a sequence of mappings {code: value} or a DataFrame, "
                                f"not {type(parameter_sets).__name__}") from None


def settings_of(summary, stamp, switches):
    """The report settings as the extension takes them, each checked and named when wrong."""
    settings = {name: flag_argument(value, name) for name, value in switches.items()}
    settings["summary"] = flag_argument(summary, "summary")
    if stamp is not None:
        if not isinstance(stamp, datetime.datetime):
            raise ArgumentTypeError(f"stamp must be a datetime.datetime, not {type(stamp).__name__}")
        settings["stamp"] = (stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute)
    return settings


KEEP_WORDS = ("all", "minimum_do", "summary", "report")


def keep_spec(keep, report):
    """keep=... as the extension takes it, (everything, the report, [plot record numbers]),
    and whether the runs format a report: when `report` is True or keep asks for it."""
    from ._result import SUMMARY_RECORDS, _record_rows

    items = [keep] if isinstance(keep, (str, int)) else keep
    try:
        items = list(items)
    except TypeError:
        raise ArgumentTypeError(f"keep takes words, record numbers or column names, not {keep!r}") from None
    columns = {row["column"]: row["record"] for row in _record_rows() if row["column"] and not row["reserved"]}
    columns.update(mile=0, km=0)
    everything, wants_report, records = False, False, set()
    for item in items:
        if isinstance(item, bool) or not isinstance(item, (str, int)):
            raise ArgumentTypeError(f"keep takes words, record numbers or column names, not {item!r}")
        if item == "all":
            everything = True
        elif item == "report":
            wants_report = True
        elif item == "summary":
            records.update(SUMMARY_RECORDS)
        elif item == "minimum_do":
            pass  # every result keeps its outcome
        elif isinstance(item, int):
            if not 1 <= item <= 40 or _record_rows()[item]["reserved"]:
                raise ArgumentError(f"keep: {item} is not a plot record (see halveron.quantities())")
            records.add(item)
        elif item in columns:
            records.add(columns[item])
        else:
            raise ArgumentError(f"keep: unknown {item!r}: give {', '.join(map(repr, KEEP_WORDS))}, "
                                "plot record numbers or profile column names (halveron.quantities())")
    return (everything, True, sorted(records)), report or wants_report


def deck_argument(deck, argument="deck"):
    """A Deck or Network as given, or the one read from a path (a .net file is a network)."""
    from ._deck import Deck
    from ._network import Network

    if isinstance(deck, (Deck, Network)):
        return deck
    if isinstance(deck, (str, os.PathLike)):
        path = input_file(deck, argument)
        return Network.read(path) if path.lower().endswith(".net") else Deck.read(path)
    raise ArgumentTypeError(f"{argument} must be a halveron.Deck, a halveron.Network or a path, "
                            f"not {type(deck).__name__}")


def run_many(deck: "Deck | Network | str | os.PathLike",
             parameter_sets: "Sequence[Mapping[str, float]] | pandas.DataFrame",
             jobs: "int | None" = None, report: bool = False, summary: bool = True,
             stamp: "datetime.datetime | None" = None, threads: "int | None" = None,
             keep: "str | int | Sequence[str | int]" = "all", **switches: bool) -> "list[Result] | list[NetworkResult]":
    """Runs `deck` once per parameter set, in parallel threads; the results in input order.

    Parameters
    ----------
    deck : Deck, Network, str or os.PathLike
        The deck (or network of reaches) to run; a path is read first (a ``.net`` file as a
        `Network`).
    parameter_sets : sequence of mappings, or pandas.DataFrame
        One ``{code: value}`` per run (codes and units as in the parameter file: per cent,
        degrees for TEMP), or a DataFrame with one column per code and one row per run (an
        empty cell leaves that code unchanged).
    jobs : int, optional
        The most runs made at once; None or 0 (the default) means one per core, like
        ``--jobs`` of the command line (`threads` is the older name of the same).
    report, summary, stamp, **switches
        As for `Deck.run`, for every run.
    keep : str, int or sequence of them
        What each result holds: ``"all"`` (the default: everything), or any of
        ``"minimum_do"`` (the outcome only: ok, messages and the DO minimum, which every
        result keeps), ``"summary"`` (the records the summary reads), plot record numbers or
        profile column names (``"dissolved_oxygen"``, 5), and ``"report"`` (the report text,
        which it implies). What is not kept is freed as each run ends, in the engine.

    Returns
    -------
    list of Result (NetworkResult for a network)
        In the order of `parameter_sets`; each knows its `parameters`.

    Raises
    ------
    halveron.DeckError
        The deck checker found errors in the deck or its measured data; nothing was run.
    ValueError
        A set with an unknown code, or a value beyond its code's bound (a rate at -100 % or
        below), named with the set's index; a bad `keep` or `jobs`.
    TypeError
        A value that is not a number, or an argument of the wrong kind, named.
    FileNotFoundError
        `deck` is a path where no file is.

    Notes
    -----
    The model runs without the interpreter lock; Ctrl-C cancels the runs not yet started. A
    run that fails does not stop the others: its Result has `ok` False and its messages.

    Examples
    --------
    >>> results = halveron.run_many("examples/cobb_river.dat",
    ...                             [{"COXY": p} for p in (-20, 0, 20)], keep="minimum_do")
    >>> halveron.results_table(results)[["COXY", "ok", "minimum_do"]]  # doctest: +SKIP
    """
    if threads is not None:
        if jobs is not None:
            raise ArgumentTypeError("jobs and threads name the same setting: give one")
        jobs = threads
    from ._network import Network

    deck = deck_argument(deck)
    if isinstance(deck, Network):
        return deck.run_many(parameter_sets, jobs, report, summary, stamp, keep=keep, **switches)
    jobs = count_argument(jobs, "jobs")
    spec, report = keep_spec(keep, flag_argument(report, "report"))
    settings = settings_of(summary, stamp, switches)
    sets = parameter_list(parameter_sets)
    if sets:
        from ._deck import check_inputs

        check_inputs(deck)
    started = now()
    records = _halveron.run_many(deck._handle, sets, jobs, report, settings, spec)
    provenance = Provenance("run_many", deck_inputs(deck), len(sets), settings, started, now())
    return [Result(r, s, provenance) for r, s in zip(records, sets)]
