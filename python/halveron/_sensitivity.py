"""Global sensitivity of a deck: Morris screening and Sobol indices as a DataFrame."""

import io
import os

import pandas

from . import _halveron
from ._deck import Deck, check_inputs
from ._errors import ArgumentError, input_file


def sensitivity(deck, spec, method="sobol", runs=None, levels=4, spread=False, second_order=False,
                bootstrap=200, seed=20261222, jobs=0, quantity="do_minimum"):
    """How much of the spread of a quantity each parameter of `spec` explains.

    `deck` is a Deck or the path of a deck file; `spec` the path of a file of parameter
    distributions (that of `halveron uncertainty`, without correlations). `method` is
    "morris" (`runs` trajectories, default 20, on `levels` grid levels; `spread` keeps the
    runs farthest apart of ten times as many) or "sobol" (`runs` base samples, default 1024;
    `bootstrap` resamples for the 95 % intervals; `second_order` adds the pairs as s2_CODE
    columns). `quantity` is "do_minimum" or a plot record number (5: DO at every junction,
    with junction and river_mile columns). The indices depend on `seed` only, not on `jobs`.

    Returns the table the command line writes with --csv: parameter, s1, s1_low, s1_high,
    st, st_low, st_high (Sobol) or parameter, mu_star, mu, sigma (Morris); `attrs` holds the
    runs made and failed, the samples used, the quantity and its unit, and the printed table.
    The deck checker's errors raise halveron.DeckError with its findings (warnings come as
    CheckWarning), a bad request and an analysis that fails halveron.Error.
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
    check_inputs(deck)
    result = _halveron.sensitivity(deck._handle, os.fspath(spec), method, 0 if runs is None else int(runs), int(levels),
                                   bool(spread), bool(second_order), int(bootstrap), int(seed), int(jobs), record)
    frame = pandas.read_csv(io.StringIO(result.pop("csv")), keep_default_na=True)
    frame.attrs.update(result)
    return frame
