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
NetworkMinimumDo.__doc__ = """The system's lowest dissolved oxygen (mg/L), the reach it lies in, its junction and river mile."""


class Network:
    """A network file (RIVER.net) and the decks it names, read and checked.

    `Network.read(path)` runs the check of the network file and of every deck it names (with
    their measured-data and sensitivity files): errors raise `halveron.DeckError` with the
    findings, warnings are given once each as `CheckWarning`s. `reaches` lists the reach names
    in the order of the file. Parameters of a run are {code: value} for every reach, or
    {"CODE@REACH": value} for one; a reach's own change comes after one for every reach.
    A Network pickles as its path: a Dask worker reads the files at the same path.
    """

    __slots__ = ("_handle",)

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def read(cls, path):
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

    path = property(lambda self: self._handle.path)
    reaches = property(lambda self: list(self._handle.reaches))

    @property
    def order(self):
        """The reach names in the order they are solved, headwaters first."""
        names = self._handle.reaches
        return [names[r] for r in self._handle.order]

    def run(self, parameters=None, jobs=None, report=False, summary=True, stamp=None, **switches):
        """Every reach once, each tributary's outflow entering the reach below; a NetworkResult.

        `jobs` reaches at once where the tree allows (None or 0: one per core); `report`,
        `summary`, `stamp` and the switches are those of `Deck.run`, for every reach."""
        settings = settings_of(summary, stamp, switches)
        started = now()
        records = self._handle.run(parameters, count_argument(jobs, "jobs"), flag_argument(report, "report"), settings)
        provenance = Provenance("Network.run", network_inputs(self), 1, settings, started, now())
        return NetworkResult(self, records, parameters if hasattr(parameters, "items") else None, provenance)

    def run_many(self, parameter_sets, jobs=None, report=False, summary=True, stamp=None, keep="all", **switches):
        """One network run per parameter set, on `jobs` threads; NetworkResults in input order.

        The arguments are those of `halveron.run_many`; `keep` applies to every reach."""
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

    reaches     the reach names, in the order of the network file
    ok          every reach ran without errors
    reach(name) the Result of one reach
    profiles    one DataFrame of every reach's profiles, with a `reach` column first
    minimum_do  NetworkMinimumDo(value, reach, junction, mile), None without DO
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

    reaches = property(lambda self: self._network.reaches)
    ok = property(lambda self: all(r.ok for r in self._results))

    def reach(self, name):
        try:
            return self._results[self.reaches.index(name)]
        except ValueError:
            raise ArgumentError(f"the network has no reach named {name} (its reaches: {', '.join(self.reaches)})") from None

    @property
    def profiles(self):
        import pandas as pd

        parts = []
        for name, result in zip(self.reaches, self._results):
            if result.ok:
                frame = result.profiles.reset_index()
                frame.insert(0, "reach", name)
                parts.append(frame)
        return pd.concat(parts, ignore_index=True) if parts else pd.DataFrame()

    @property
    def minimum_do(self):
        best = None
        for name, result in zip(self.reaches, self._results):
            m = result.minimum_do
            if m is not None and (best is None or m.value < best.value):
                best = NetworkMinimumDo(m.value, name, m.junction, m.mile)
        return best

    def __repr__(self):
        state = "ok" if self.ok else "with errors"
        return f"<halveron.NetworkResult {state}, {len(self._results)} reaches, minimum DO {self.minimum_do}>"
