"""Networks of reaches: decks joined at confluences, run from the headwaters to the outlet."""

import warnings
from collections import namedtuple

from . import _halveron
from ._deck import CheckWarning, DeckError, Finding, _line
from ._result import Result
from ._errors import ArgumentError, count_argument, flag_argument, input_file
from ._provenance import Provenance, network_inputs, now
from ._runs import keep_spec, parameter_list, settings_of

NetworkMinimumDo = namedtuple("NetworkMinimumDo", "value reach junction mile")
NetworkMinimumDo.__doc__ = """The system's lowest dissolved oxygen.

Attributes
----------
value : float
    mg/L.
reach : str
    The reach it lies in.
junction : int
    Its junction in that reach (1 at the reach's downstream end).
mile : float
    Its river mile.
"""


class Network:
    """A network file (RIVER.net) and the decks it names, read and checked.

    `Network.read(path)` runs the check of the network file and of every deck it names (with
    their measured-data and sensitivity files): errors raise `halveron.DeckError` with the
    findings, warnings are given once each as `CheckWarning`s. `reaches` lists the reach names
    in the order of the file. Parameters of a run are {code: value} for every reach, or
    {"CODE@REACH": value} for one; a reach's own change comes after one for every reach.
    A Network pickles as its path: a Dask worker reads the files at the same path.

    Examples
    --------
    >>> network = halveron.Network.read("examples/cobb_network/cobb_river.net")
    >>> network.reaches
    ['COBB', 'MILL', 'CEDAR']
    """

    __slots__ = ("_handle",)

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def read(cls, path: "str | os.PathLike") -> "Network":
        """The network file at `path` and the decks it names, read and checked.

        Raises
        ------
        FileNotFoundError
            No file at `path` (`halveron.MissingFileError`).
        halveron.DeckError
            The network file or a deck does not read, or the checker found errors in them;
            ``findings`` lists them.
        """
        handle, error, raw = _halveron.Network.load(input_file(path, "path"))
        findings = [Finding(*f) for f in raw]
        if error:
            raise DeckError(error, findings)
        errors = [f for f in findings if f.severity == "error"]
        if errors:
            count = f"{len(errors)} error" + ("" if len(errors) == 1 else "s")
            lines = "\n".join(_line(f) for f in findings if f.severity != "note")
            raise DeckError(f"the check of the network found {count}: nothing was run\n{lines}", findings)
        for f in findings:
            if f.severity == "warning":
                warnings.warn(_line(f), CheckWarning, 2)
        return cls(handle)

    path = property(lambda self: self._handle.path, doc="The network file's path.")
    reaches = property(lambda self: list(self._handle.reaches), doc="The reach names, in the order of the file.")

    @property
    def order(self) -> "list[str]":
        """The reach names in the order they are solved, headwaters first."""
        names = self._handle.reaches
        return [names[r] for r in self._handle.order]

    def run(self, parameters=None, jobs=None, report=False, summary=True, stamp=None, **switches) -> "NetworkResult":
        """Every reach once, each tributary's outflow entering the reach below.

        Parameters
        ----------
        parameters : mapping, optional
            ``{code: value}`` for every reach, ``{"CODE@REACH": value}`` for one.
        jobs : int, optional
            Reaches at once where the tree allows (None or 0: one per core).
        report, summary, stamp, **switches
            As for `Deck.run`, for every reach.

        Returns
        -------
        NetworkResult

        Raises
        ------
        ValueError
            An unknown code or reach, or a change beyond its bound.
        TypeError
            A value or an argument of the wrong kind.

        Examples
        --------
        >>> network.run({"COXY": 20.0, "SEDI@MILL": -50.0}).minimum_do.reach
        '...'
        """
        settings = settings_of(summary, stamp, switches)
        started = now()
        records = self._handle.run(parameters, count_argument(jobs, "jobs"), flag_argument(report, "report"), settings)
        provenance = Provenance("Network.run", network_inputs(self), 1, settings, started, now())
        return NetworkResult(self, records, parameters if hasattr(parameters, "items") else None, provenance)

    def run_many(self, parameter_sets, jobs=None, report=False, summary=True, stamp=None, keep="all",
                 **switches) -> "list[NetworkResult]":
        """One network run per parameter set, on `jobs` threads; NetworkResults in input order.

        The arguments and errors are those of `halveron.run_many`; `keep` applies to every reach.

        Examples
        --------
        >>> network.run_many([{"COXY@MILL": c} for c in (-20, 0, 20)], keep="minimum_do")
        [...]
        """
        spec, report = keep_spec(keep, flag_argument(report, "report"))
        settings = settings_of(summary, stamp, switches)
        sets = parameter_list(parameter_sets)
        started = now()
        runs = self._handle.run_many(sets, count_argument(jobs, "jobs"), report, settings, spec)
        provenance = Provenance("run_many", network_inputs(self), len(sets), settings, started, now())
        return [NetworkResult(self, records, s, provenance) for records, s in zip(runs, sets)]

    def __reduce__(self):
        return (Network.read, (self.path,))

    def __repr__(self):
        return f"<halveron.Network {self.path}: {', '.join(self.reaches)}>"


class NetworkResult:
    """The results of one network run.

    Attributes
    ----------
    reaches : list of str
        The reach names, in the order of the network file.
    ok : bool
        Every reach ran without errors.
    profiles : pandas.DataFrame
        Every reach's profiles, with a ``reach`` column first.
    minimum_do : NetworkMinimumDo or None
        None without DO.
    parameters, provenance : dict
        As for `Result`.

    Examples
    --------
    >>> run = network.run()
    >>> run.reach("MILL").ok
    True
    """

    __slots__ = ("_network", "_results", "_parameters", "_provenance")

    def __init__(self, network, records, parameters=None, provenance=None):
        self._network = network
        self._parameters = dict(parameters) if parameters else {}
        self._provenance = provenance
        self._results = [Result(r, self._parameters, provenance) for r in records]

    @property
    def parameters(self):
        """The changes the run was made with, {code or CODE@REACH: value}."""
        return dict(self._parameters)

    @property
    def provenance(self):
        """The run record's fields of the call that made the run, as a dict (see `Result.provenance`)."""
        if self._provenance is None:
            return None
        record = self._provenance.record()
        record["parameters"] = dict(self._parameters)
        return record

    reaches = property(lambda self: self._network.reaches, doc="The reach names, in the order of the network file.")
    ok = property(lambda self: all(r.ok for r in self._results), doc="Whether every reach ran without errors.")

    def reach(self, name: str) -> Result:
        """The Result of the reach called `name`; ValueError naming the reaches for another."""
        try:
            return self._results[self.reaches.index(name)]
        except ValueError:
            known = ", ".join(self.reaches)
            raise ArgumentError(f"the network has no reach named {name} (its reaches: {known})") from None

    @property
    def profiles(self) -> "pandas.DataFrame":
        """Every reach's profiles in one DataFrame, a ``reach`` column first."""
        import pandas as pd

        parts = []
        for name, result in zip(self.reaches, self._results):
            if result.ok:
                frame = result.profiles.reset_index()
                frame.insert(0, "reach", name)
                parts.append(frame)
        return pd.concat(parts, ignore_index=True) if parts else pd.DataFrame()

    @property
    def minimum_do(self) -> "NetworkMinimumDo | None":
        """The system's lowest DO and the reach it lies in; None without DO."""
        best = None
        for name, result in zip(self.reaches, self._results):
            m = result.minimum_do
            if m is not None and (best is None or m.value < best.value):
                best = NetworkMinimumDo(m.value, name, m.junction, m.mile)
        return best

    def __repr__(self):
        state = "ok" if self.ok else "with errors"
        return f"<halveron.NetworkResult {state}, {len(self._results)} reaches, minimum DO {self.minimum_do}>"
