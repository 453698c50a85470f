"""HALVERON from Python: steady-state dissolved oxygen along a river, as pandas tables.

The model runs in C++ (the engine of the command line) with the interpreter lock released,
so `run_many` keeps every core busy from one process; `halveron.dask.run_many` spreads runs
over a Dask cluster. docs/python.md has a tour.

Decks and runs
    Deck                 a deck in memory: `Deck.read(path)`, `run(parameters=...)`, its cards
    Result               one run: `ok`, `messages`, `minimum_do`, `profiles`, `summary`, `provenance`
    run_many             many runs in threads, `keep=` what each result holds
    results_table        many results as one DataFrame, a row per run
    to_xarray            many results as an xarray Dataset, run x junction
    Network              a network of reaches: `Network.read(path)`, `run`, `run_many`
    measured_data.read   the measured-data file's stations, values and standards
    quantities           the quantities of the profiles, their names and units
    sensitivity_codes    the codes a run can change

Analyses
    sensitivity, calibrate, allocate, uncertainty
                         each passes the checker's gate first; `table` is the command's CSV

Where results came from
    Result.provenance    the run record's fields as a dict
    replay               a command line's run record made again and compared

Errors
    Error                the base of every exception the package raises
    DeckError            (a ValueError) a deck or input that does not read, or has checker errors
    MissingFileError     (a FileNotFoundError) no file at a path, or a folder there
    ArgumentError        (a ValueError) an argument of a value the call cannot take, named
    ArgumentTypeError    (a TypeError) an argument of the wrong kind, named

Examples
--------
>>> import halveron
>>> deck = halveron.Deck.read("examples/cobb_river.dat")
>>> deck.run(parameters={"COXY": 20.0, "TEMP": -1.5}).minimum_do
MinimumDo(value=..., junction=..., mile=...)
>>> results = halveron.run_many(deck, [{"COXY": p} for p in (-20, 0, 20)], keep="minimum_do")
>>> halveron.results_table(results)["minimum_do"]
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
    "Card",
    "CheckWarning",
    "Deck",
    "DeckError",
    "Error",
    "Finding",
    "Message",
    "MinimumDo",
    "MissingFileError",
    "Network",
    "NetworkMinimumDo",
    "NetworkResult",
    "Replay",
    "Result",
    "RoundedWarning",
    "UncertaintyResult",
    "allocate",
    "calibrate",
    "measured_data",
    "quantities",
    "replay",
    "results_table",
    "run_many",
    "sensitivity",
    "sensitivity_codes",
    "to_xarray",
    "uncertainty",
]

#: The program's version ("1.15" of "HALVERON Version 1.15"), as `halveron --version` prints it.
__version__ = _program_version.rsplit(" ", 1)[-1]

