"""HALVERON from Python: decks, runs and results as pandas tables.

>>> import halveron
>>> deck = halveron.Deck.read("examples/cobb_river.dat")
>>> result = deck.run(parameters={"COXY": 20.0, "TEMP": -1.5})
>>> result.minimum_do
MinimumDo(value=..., junction=..., mile=...)
>>> results = halveron.run_many(deck, [{"COXY": p} for p in (-20, 0, 20)])

The model runs in C++ with the interpreter lock released, so `run_many` keeps every core
busy from one process; `halveron.dask.run_many` spreads runs over a Dask cluster.
`halveron.sensitivity` gives Morris or Sobol indices of the DO minimum as a DataFrame;
`halveron.calibrate`, `allocate` and `uncertainty` give results whose `table` is the CSV
file the command line writes.
Problems of the caller's making (a deck that does not exist, a file that is not a deck, an
unknown parameter code, a value that is not a number) raise `halveron.Error` with the
program's own message; a deck that runs into errors gives a result whose `ok` is False.
Runs with parameters (`Deck.run(parameters=...)`, `run_many`) are analyses: the deck checker
sees the deck and its measured data first and raises `halveron.DeckError` (a ValueError and
a `halveron.Error`, with `.findings`) on its errors.

A network of reaches (a RIVER.net joining decks) is `halveron.Network.read(path)`; its
`run(parameters=...)` gives a `NetworkResult`, and `run_many` takes a network too.
"""

from ._halveron import program_version as _program_version, revision as _revision
from ._errors import ArgumentError, ArgumentTypeError, DeckError, Error, Finding, MissingFileError
from ._deck import Card, CheckWarning, Deck, RoundedWarning
from ._result import Message, MinimumDo, Result, quantities, sensitivity_codes
from ._network import Network, NetworkMinimumDo, NetworkResult
from ._provenance import Replay, replay
from ._results_tables import results_table, to_xarray
from ._runs import run_many
from ._sensitivity import sensitivity
from ._analyses import AllocationResult, CalibrationResult, UncertaintyResult, allocate, calibrate, uncertainty
from . import measured_data

__all__ = [
    "AllocationResult",
    "ArgumentError",
    "ArgumentTypeError",
    "CalibrationResult",
    "UncertaintyResult",
    "allocate",
    "calibrate",
    "uncertainty",
    "Card",
    "CheckWarning",
    "Deck",
    "DeckError",
    "Error",
    "Finding",
    "Message",
    "MissingFileError",
    "MinimumDo",
    "Network",
    "NetworkMinimumDo",
    "NetworkResult",
    "Replay",
    "Result",
    "RoundedWarning",
    "measured_data",
    "quantities",
    "replay",
    "results_table",
    "run_many",
    "sensitivity",
    "sensitivity_codes",
    "to_xarray",
]

#: The program's version ("1.15" of "HALVERON Version 1.15"), as `halveron --version` prints it.
__version__ = _program_version.rsplit(" ", 1)[-1]

