"""Global sensitivity of a deck: Morris screening and Sobol indices as a DataFrame."""

import io
import os

import pandas

from . import _halveron
from ._analyses import _refuse_or_warn
from ._deck import Deck
from ._errors import ArgumentError, Finding, count_argument, flag_argument, input_file, text_argument
from ._provenance import Provenance, deck_inputs, now


def sensitivity(deck: "Deck | str | os.PathLike", spec: "str | os.PathLike", method: str = "sobol",
                runs: "int | None" = None, levels: int = 4, spread: bool = False, second_order: bool = False,
                bootstrap: int = 200, seed: int = 20261222, jobs: int = 0,
                quantity: "str | int" = "do_minimum") -> "pandas.DataFrame":
    """How much of the spread of a quantity each parameter of `spec` explains.

    Parameters
    ----------
    deck : Deck, str or os.PathLike
        The deck, or the path of a deck file.
    spec : str or os.PathLike
        A file of parameter distributions (that of ``halveron uncertainty``, without
        correlations).
    method : {"sobol", "morris"}
        Morris screening on `runs` trajectories (default 20) of `levels` grid levels
        (`spread` keeps the runs farthest apart of ten times as many), or Sobol indices from
        `runs` base samples (default 1024) with `bootstrap` resamples for the 95 % intervals
        (`second_order` adds the pairs as s2_CODE columns).
    quantity : "do_minimum" or int
        The DO minimum, or a plot record number (5: DO at every junction, with junction and
        river_mile columns).
    seed : int
        The indices depend on the seed only, not on `jobs`.
    jobs : int
        Runs at once (0: one per core).

    Returns
    -------
    pandas.DataFrame
        The table the command line writes with --csv: parameter, s1, s1_low, s1_high, st,
        st_low, st_high (Sobol) or parameter, mu_star, mu, sigma (Morris); `attrs` holds the
        runs made and failed, the samples used, the quantity and its unit, the printed table,
        and ``"provenance"``: the run record's fields (the seed and the distributions file too).

    Raises
    ------
    halveron.DeckError
        The deck checker's errors on the deck (its measured data is not read, as on the command
        line; warnings come as `CheckWarning`), or a distributions file
        that does not read.
    FileNotFoundError
        No file at `deck` or `spec`.
    ValueError
        A bad request (method, quantity, runs ...).
    halveron.Error
        The analysis failed.

    Examples
    --------
    >>> indices = halveron.sensitivity(deck, "examples/cobb_river_rates.unc", method="morris", runs=10)
    >>> list(indices.columns[:2])
    ['parameter', 'mu_star']
    """
    if not isinstance(deck, Deck):
        deck = Deck.read(input_file(deck, "deck"))
    spec = input_file(spec, "spec")
    if quantity == "do_minimum":
        record = 0
    elif isinstance(quantity, int) and not isinstance(quantity, bool):
        record = quantity
        if record == 0:
            raise ArgumentError("the quantity is 'do_minimum' or a plot record 1 to 40")
    else:
        raise ArgumentError(f"the quantity is 'do_minimum' or a plot record 1 to 40, not {quantity!r}")
    for name, value in (("runs", runs), ("levels", levels), ("bootstrap", bootstrap), ("seed", seed)):
        if count_argument(value, name) < 0:
            raise ArgumentError(f"{name} must be 0 or more, not {value}")
    # As on the command line: the indices use no measured data, so its file is not checked.
    error, raw = _halveron.check_analysis(deck._handle, "", "", with_measured=False)
    _refuse_or_warn(error, [Finding(*f) for f in raw], stacklevel=3)
    started = now()
    result = _halveron.sensitivity(deck._handle, spec, text_argument(method, "method"), count_argument(runs, "runs"),
                                   count_argument(levels, "levels"), flag_argument(spread, "spread"),
                                   flag_argument(second_order, "second_order"), count_argument(bootstrap, "bootstrap"),
                                   count_argument(seed, "seed"), count_argument(jobs, "jobs"), record)
    frame = pandas.read_csv(io.StringIO(result.pop("csv")), keep_default_na=True)
    frame.attrs.update(result)
    inputs = deck_inputs(deck)
    spec_path = os.path.abspath(spec)
    provenance = Provenance("sensitivity", lambda: inputs() + [(spec_path, None)], result["runs_made"],
                            {}, started, now(), seeds=[seed])
    frame.attrs["provenance"] = provenance.record()
    return frame
