"""Many runs of one deck on threads of this process."""

import os

from . import _halveron
from ._result import Result


def parameter_list(parameter_sets):
    """The parameter sets as a list of mappings; a DataFrame gives one set per row."""
    if hasattr(parameter_sets, "to_dict") and hasattr(parameter_sets, "columns"):
        return [{k: v for k, v in row.items() if v == v} for row in parameter_sets.to_dict("records")]
    return list(parameter_sets)


def core_count():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


def settings_of(summary, stamp, switches):
    """The report settings as the extension takes them."""
    settings = dict(switches, summary=bool(summary))
    if stamp is not None:
        settings["stamp"] = (stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute)
    return settings


def run_many(deck, parameter_sets, threads=None, report=False, summary=True, stamp=None, **switches):
    """Runs `deck` once per parameter set, in parallel threads; the results in input order.

    `parameter_sets` is a sequence of mappings {code: value} (codes and units as in the
    parameter file: per cent, degrees for TEMP), or a DataFrame with one column per code and
    one row per run (an empty cell leaves that code unchanged). `threads` defaults to one per
    core. `report`, `summary`, `stamp` and the switches are those of `Deck.run`, for every
    run. The model runs without the interpreter lock; Ctrl-C cancels the runs not yet
    started. A run that fails does not stop the others: its Result has `ok` False and its
    messages. A set with an unknown code or a value that is not a number raises
    `halveron.Error` naming the set, a value beyond its code's bound (a rate at -100 % or
    below) raises `ValueError` the same way, and checker errors in the deck or its measured
    data raise `halveron.DeckError`, before any run is made.
    """
    sets = parameter_list(parameter_sets)
    if sets:
        from ._deck import check_inputs

        check_inputs(deck)
    count = core_count() if threads is None else int(threads)
    if count < 1:
        raise _halveron.Error("threads must be at least 1")
    records = _halveron.run_many(deck._handle, sets, count, report, settings_of(summary, stamp, switches))
    return [Result(r) for r in records]
