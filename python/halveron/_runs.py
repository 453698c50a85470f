"""Many runs of one deck on threads of this process."""

from . import _halveron
from ._result import Result


def parameter_list(parameter_sets):
    """The parameter sets as a list of mappings; a DataFrame gives one set per row."""
    if hasattr(parameter_sets, "to_dict") and hasattr(parameter_sets, "columns"):
        return [{k: v for k, v in row.items() if v == v} for row in parameter_sets.to_dict("records")]
    return list(parameter_sets)


def settings_of(summary, stamp, switches):
    """The report settings as the extension takes them."""
    settings = dict(switches, summary=bool(summary))
    if stamp is not None:
        settings["stamp"] = (stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute)
    return settings


def run_many(deck, parameter_sets, jobs=None, report=False, summary=True, stamp=None, threads=None, **switches):
    """Runs `deck` once per parameter set, in parallel threads; the results in input order.

    `parameter_sets` is a sequence of mappings {code: value} (codes and units as in the
    parameter file: per cent, degrees for TEMP), or a DataFrame with one column per code and
    one row per run (an empty cell leaves that code unchanged). `jobs` is the most runs made
    at once; None or 0 (the default) means one per core, like `--jobs` of the command line
    (`threads` is the older name of the same). `report`, `summary`, `stamp` and the switches
    are those of `Deck.run`, for every run. The model runs without the interpreter lock;
    Ctrl-C cancels the runs not yet started. A run that fails does not stop the others: its
    Result has `ok` False and its messages. A set with an unknown code or a value that is not
    a number raises `halveron.Error` naming the set, a value beyond its code's bound (a rate
    at -100 % or below) raises `ValueError` the same way, and checker errors in the deck or
    its measured data raise `halveron.DeckError`, before any run is made. `deck` may be a
    `halveron.Network`: each set is then one run of the network (codes CODE or CODE@REACH),
    and the results are NetworkResults.
    """
    if threads is not None:
        if jobs is not None:
            raise _halveron.Error("jobs and threads name the same setting: give one")
        jobs = threads
    from ._network import Network

    if isinstance(deck, Network):
        return deck.run_many(parameter_sets, jobs, report, summary, stamp, **switches)
    sets = parameter_list(parameter_sets)
    if sets:
        from ._deck import check_inputs

        check_inputs(deck)
    records = _halveron.run_many(deck._handle, sets, 0 if jobs is None else int(jobs), report,
                                 settings_of(summary, stamp, switches))
    return [Result(r) for r in records]
