"""Calibration, allocation and uncertainty analyses of a deck, with their tables as DataFrames.

Each analysis takes the arguments of its command, checks the deck and the files it reads
with the deck checker first, runs in C++ without the interpreter lock and returns a result
whose `table` is the CSV file the command line writes for the same request, read by pandas.
"""

import io
import math
import operator
import os
import warnings
from collections import namedtuple

from . import _halveron
from ._deck import CheckWarning, Deck, _line
from ._errors import ArgumentError, ArgumentTypeError, DeckError, Error, Finding, input_file, path_argument
from ._network import Network
from ._provenance import Provenance, deck_inputs, now
from ._result import Result

# The pieces of the results, named as the engine names them.
FittedParameter = namedtuple(
    "FittedParameter",
    "name code scope lower upper initial fitted standard_error lower95 upper95 no_effect identifiable at_bound")
FittedParameter.__doc__ = """A fitted code: its name (CODE, or CODE@SCOPE for a code fitted in one deck or reach),
code and scope, the range searched, where the local fit started, the fitted value and its
statistics (standard error, 95 % interval; at_bound "lower", "upper" or "none")."""
FitMetrics = namedtuple("FitMetrics", "count rmse bias nse kge")
FitMetrics.__doc__ = """Goodness of fit of one quantity: stations, RMSE, bias (modelled less measured),
Nash-Sutcliffe and Kling-Gupta efficiencies (NaN where undefined)."""
QuantityFit = namedtuple("QuantityFit", "record before after")
QuantityFit.__doc__ = """A fitted plot record with its FitMetrics before and after the fit."""
Observation = namedtuple(
    "Observation", "unit record station label mile measured minimum maximum spread weight junction fraction")
Observation.__doc__ = """A station mean the fit matches: its unit (an index into `units`), plot record, station number and label, river
mile, mean with the file's range, the spread its residual is divided by, its weight, and where
it lies (between `junction` and the next, `fraction` of the way)."""
CalibrationUnit = namedtuple("CalibrationUnit", "label deck reach member before after quantities")
CalibrationUnit.__doc__ = """A deck or reach compared with measured data: its label ("JULY", "MILL", "RIVER/MILL"),
deck and reach names, its member's index, its runs before and after the fit (`Result`s) and a
QuantityFit per record it has stations of."""
BindingPoint = namedtuple("BindingPoint", "deck reach junction mile do_value standard binds")
BindingPoint.__doc__ = """Where the DO comes closest to its standard in a run: the deck and reach of a study
('' for a single deck), junction, river mile, DO and standard (mg/L), and whether the standard
holds there with equality (it binds)."""
AllocatedDeck = namedtuple("AllocatedDeck", "deck reach path text changed")
AllocatedDeck.__doc__ = """A deck of a study allocated: its deck and reach names, its file, the file's text with
the allocated concentrations (None when no allocated load is in it: `changed` False)."""
LoadFactor = namedtuple("LoadFactor", "load own_factor factor factor_with_mos binding runs stopped")
LoadFactor.__doc__ = """The factor of a load (or of every load, rule "equal"): its own largest factor, the one
allowed, the one with the margin of safety, the BindingPoint at its own factor, the model runs
of its search and why the search stopped."""
ProbabilityOutcome = namedtuple(
    "ProbabilityOutcome", "probability method samples seed allowed_failing estimate failing standard_error factor_low "
    "factor_high probability_low probability_high samples_drawn sample_factors margin_mean margin_sd derivatives")
ProbabilityOutcome.__doc__ = """What an allocation held to a probability found: P as asked, the method, the samples
(Monte Carlo) or runs per trial factor (first order), the seed, the failing samples P allows at
most, the probability reached at the factor (`estimate`, with the samples `failing` there) and
its Monte Carlo standard error, the factors at P -/+ 1.96 standard errors (`factor_low`,
`factor_high`, at `probability_low`, `probability_high`), every sample's parameter values
(`samples_drawn`, a DataFrame by code) and own factor (`sample_factors`), and for the first-order
method the DO margin's mean and SD at the factor and its derivatives by parameter (a dict)."""
DistributionSummary = namedtuple("DistributionSummary", "mean sd quantiles")
DistributionSummary.__doc__ = """Mean, standard deviation and the quantiles (a dict level: value) of a quantity."""
CellSummary = namedtuple("CellSummary", "count mean sd quantiles below")
CellSummary.__doc__ = """The runs' values of a quantity at one junction: how many runs gave one, mean, standard
deviation, quantiles (a dict level: value) and the share below the DO standard (NaN: none)."""
QuantityStatistics = namedtuple("QuantityStatistics", "unit_index record name unit modelled base cells")
QuantityStatistics.__doc__ = """A summarised plot record of one unit (an index into `unit_names`; 0 for a single
deck): its name and unit, whether it is modelled (False for the extra record, which the table
leaves out), its values in the deck as it is and a CellSummary per junction."""
Standard = namedtuple("Standard", "record value km_upper km_lower")
Standard.__doc__ = """A standard: the least value of a plot record over a reach in km (infinite: the whole river)."""
StandardOutcome = namedtuple("StandardOutcome", "standard unit_index probability")
StandardOutcome.__doc__ = """A DO standard, the unit whose measured data gives it (an index into `unit_names`), and
how often the lowest DO within its reach fell below it."""
ParameterEffect = namedtuple(
    "ParameterEffect", "parameter rank_correlation partial_rank_correlation variance_share derivative")
ParameterEffect.__doc__ = """A parameter's effect on the DO minimum: Spearman's and the partial rank correlation
(Monte Carlo), its share of the variance and the derivative (first-order analysis)."""


def _frame(csv):
    """The command's CSV as a DataFrame, its columns and quantities under the names the
    profiles use (mile, km, carbonaceous_bodu ...) where the CSV keeps the command line's."""
    import pandas

    names = _halveron.package_names()
    frame = pandas.read_csv(io.StringIO(csv), keep_default_na=True).rename(columns=names)
    if "quantity" in frame.columns:
        frame["quantity"] = frame["quantity"].replace(names)
    return frame


class AnalysisResult:
    """What every analysis hands back besides its values.

    ok          the analysis found an answer (status "ok")
    status      "ok", "no_answer" (the question has no answer in the range asked, or the fit
                failed), "too_many_failures" (more than half the runs failed)
    message     with any status but ok: what is wrong, in words
    runs_made   model runs made, failed ones included; runs_failed: of those, runs with errors
    report      the text the command prints
    table       the command's CSV file (--csv) as a DataFrame, with the profiles' names for
                its columns and quantities (mile, km, carbonaceous_bodu where the CSV has
                river_mile, river_km, cbod), as every table of a result has
    provenance  the run record's fields of the call (inputs with their SHA-256, seeds, ...)
    """

    __slots__ = ("_values", "_table", "_provenance", "_options")

    def __init__(self, values, provenance=None, options=None):
        self._values = values
        self._table = None
        self._provenance = provenance
        self._options = dict(options or {})

    @property
    def provenance(self):
        """Where the result came from, as a dict of the run record's fields (see
        docs/outputs.md): the program's version and source revision, the folder, the clock,
        the start and end of the call, every input with its size and SHA-256 (a deck held in
        memory hashed as it was run), the seeds and the model runs; and the call (``"call"``)
        and its arguments (``"options"``, paths as text). None for a result made without one."""
        if self._provenance is None:
            return None
        record = self._provenance.record()
        record["options"] = dict(self._options)
        return record

    status = property(lambda self: self._values["status"])
    message = property(lambda self: self._values["message"])
    runs_made = property(lambda self: self._values["runs_made"])
    runs_failed = property(lambda self: self._values["runs_failed"])
    report = property(lambda self: self._values["report"])
    ok = property(lambda self: self.status == "ok")

    @property
    def table(self):
        if self._table is None:
            self._table = _frame(self._values["csv"])
        return self._table.copy()

    def __repr__(self):
        state = "ok" if self.ok else f"{self.status}: {self.message}"
        return f"<halveron.{type(self).__name__} {state}, {self.runs_made} model runs>"


class CalibrationResult(AnalysisResult):
    """The result of `halveron.calibrate`.

    table               parameter, initial, fitted, stderr, lower95, upper95, at_bound: the CSV
                        of --csv
    residuals           the CSV of --residuals: one row per observation fitted, the modelled
                        values before and after and the scaled residuals
    parameters          FittedParameter per code, in the order of `fit`
    correlation         DataFrame of the fitted codes' correlations (NaN where not fixed)
    quantities          QuantityFit per fitted record
    observations        Observation per station mean fitted
    notes, warnings, parameter_notes  about the observations, the parameters, their intervals
    cost_before, cost_after  half the sum of squared weighted residuals
    degrees_of_freedom  residuals less the rank of the Jacobian
    stop, stopped       how the fit ended ("converged", ...) and why, in words
    before, after       the deck's run and the fitted run (`Result`s; a study's: its first unit's)
    units               CalibrationUnit per deck or reach compared with measured data
    calibrated_deck()   the deck with the fitted changes written into its cards (a study's:
                        `calibrated_deck(name)` of a deck or reach)
    """

    __slots__ = ()

    @property
    def residuals(self):
        return _frame(self._values["residuals_csv"])

    parameters = property(lambda self: [FittedParameter(*p) for p in self._values["parameters"]])
    units = property(lambda self: [CalibrationUnit(l, d, r, m, Result(b), Result(a),
                                                   [QuantityFit(q, FitMetrics(*x), FitMetrics(*y)) for q, x, y in fits])
                                   for l, d, r, m, b, a, fits in self._values["units"]])
    quantities = property(lambda self: [QuantityFit(r, FitMetrics(*b), FitMetrics(*a))
                                        for r, b, a in self._values["quantities"]])
    observations = property(lambda self: [Observation(*o) for o in self._values["observations"]])
    notes = property(lambda self: list(self._values["notes"]))
    warnings = property(lambda self: list(self._values["warnings"]))
    parameter_notes = property(lambda self: list(self._values["parameter_notes"]))
    cost_before = property(lambda self: self._values["cost_before"])
    cost_after = property(lambda self: self._values["cost_after"])
    degrees_of_freedom = property(lambda self: self._values["degrees_of_freedom"])
    stop = property(lambda self: self._values["stop"])
    stopped = property(lambda self: self._values["stopped"])
    before = property(lambda self: Result(self._values["before"]))
    after = property(lambda self: Result(self._values["after"]))

    @property
    def correlation(self):
        import pandas

        codes = [p[0] for p in self._values["parameters"]]
        return pandas.DataFrame(self._values["correlation"], index=codes, columns=codes, dtype=float)

    def calibrated_deck(self, name=None):
        """The deck with the fitted changes written into the cards of each code's data (in
        their own columns) and comments at the top saying what was fitted, as `--out` writes
        it; halveron.Error when a change cannot be written as cards (a reaeration rate the
        deck computes). Notes of codes without cards and of rounded values come as warnings.
        A study's: `name` is one of its decks or reaches (the labels of `units`), and the deck
        is its file with the changes fitted in it."""
        if "calibrated_decks" in self._values:
            return self._study_deck(name)
        if name is not None:
            raise ArgumentError("name: a calibration of one deck has one calibrated deck")
        text = self._values["calibrated_deck"]
        if text is None:
            raise Error(self._values["calibrated_error"])
        for note in self._values["calibrated_notes"]:
            warnings.warn(note, UserWarning, 2)
        return Deck.from_text(text, self._values["path"])

    def _study_deck(self, name):
        decks, refused = self._values["calibrated_decks"], self._values["calibrated_refused"]
        known = list(decks) + list(refused)
        match = [k for k in known if isinstance(name, str) and k.lower() == name.lower()]
        if not match:
            raise ArgumentError(f"name must be one of {', '.join(known)}, not {name!r}")
        if match[0] in refused:
            raise Error(refused[match[0]])
        for note in self._values["calibrated_unit_notes"][match[0]]:
            warnings.warn(f"{match[0]}: {note}", UserWarning, 3)
        text, path = decks[match[0]]
        return Deck.from_text(text, path)


class AllocationResult(AnalysisResult):
    """The result of `halveron.allocate`.

    table             label, group, mile, flow_cfs, the concentrations before, allowed
                      and with the margin of safety, and the loads in lb/day: the CSV of --csv
                      (a study's rows led by deck and reach)
    load_table        the permit's load table, the CSV of --tmdl: per deck and group the
                      wasteload allocations, load allocations and margin of safety, and the
                      capacity they add up to, in lb/day and kg/day
    deck_bindings     a study: per deck, its BindingPoint with every allowed factor
    decks             a study: AllocatedDeck per deck (and reach), as --out-dir writes them
    limit             with status "no_answer": "fails_at_minimum" (the standard is not met
                      even at the smallest factor) or "holds_at_maximum"; else "none"
    groups            the constituent groups scaled
    factors           LoadFactor per load (rule "each") or one for every load ("equal")
    common_fraction   rule "each": the share of every own factor allowed together
    combined_runs, combined_stopped  the model runs of that search and why it stopped
    binding_before, binding, binding_with_mos  BindingPoints of the deck as given, of the run
                      at the allowed factors and of the allocated deck
    probability       with `probability=`: a ProbabilityOutcome (the binding points are then
                      those of the deck's own rates at the factor); else None
    deck              the allocated deck (the concentrations with the margin of safety)
    path              the deck's path
    before, allocated the runs of the deck as given and of the allocated deck (`Result`s)
    """

    __slots__ = ()

    limit = property(lambda self: self._values["limit"])
    groups = property(lambda self: list(self._values["groups"]))
    factors = property(lambda self: [LoadFactor(l, o, f, m, BindingPoint(*b), r, s)
                                     for l, o, f, m, b, r, s in self._values["factors"]])
    common_fraction = property(lambda self: self._values["common_fraction"])
    combined_runs = property(lambda self: self._values["combined_runs"])
    combined_stopped = property(lambda self: self._values["combined_stopped"])
    binding_before = property(lambda self: BindingPoint(*self._values["binding_before"]))
    binding = property(lambda self: BindingPoint(*self._values["binding"]))
    binding_with_mos = property(lambda self: BindingPoint(*self._values["binding_with_mos"]))
    deck_bindings = property(lambda self: [BindingPoint(*b) for b in self._values["deck_bindings"]])
    decks = property(lambda self: [AllocatedDeck(*d) for d in self._values["decks"]])

    @property
    def load_table(self):
        return _frame(self._values["load_table_csv"])
    path = property(lambda self: self._values["path"])
    before = property(lambda self: Result(self._values["before"]))
    allocated = property(lambda self: Result(self._values["allocated"]))

    @property
    def probability(self):
        import pandas

        p = self._values["probability"]
        if p is None:
            return None
        codes = p["parameters"]
        drawn = pandas.DataFrame([p["samples_drawn"][k:k + len(codes)] for k in range(0, len(p["samples_drawn"]),
                                                                               max(len(codes), 1))],
                                 columns=codes, dtype=float)
        fields = dict(p, samples_drawn=drawn, derivatives=dict(zip(codes, p["derivatives"])))
        del fields["parameters"]
        return ProbabilityOutcome(**fields)

    @property
    def deck(self):
        text = self._values["deck_text"]
        return Deck.from_text(text, self.path) if text else None


class UncertaintyResult(AnalysisResult):
    """The result of `halveron.uncertainty`.

    table               junction, mile, km, quantity (the profiles' names), unit, base, mean, sd, p05 ...
                        p95, p_below_standard: the CSV of --csv
    samples             the CSV of --samples: each run's parameter values, DO minimum and mile,
                        and whether it ran clean
    method, seed, runs_requested  as asked
    exact_quantiles     False when the profiles' quantiles come from the memory-bounded sketch
    quantities          QuantityStatistics per summarised record
    has_do              DO was modelled; fixed_do_junctions: junctions whose DO the deck fixes
    do_minimum          DistributionSummary of the DO minimum
    standards           StandardOutcome per DO standard, in file order
    effects             ParameterEffect per parameter, largest effect first
    base                the deck's own run (`Result`; a study's: its first unit's)
    unit_names          a study's units ("JULY", "MILL", "JULY/MILL"), unit_bases their own runs,
                        unit_decks and unit_reaches the `deck` and `reach` columns of their rows
                        (deck_column, reach_column: whether the tables have them), unit_fixed_do
                        the junctions whose DO each unit's deck fixes
    """

    __slots__ = ()

    @property
    def samples(self):
        return _frame(self._values["samples_csv"])

    method = property(lambda self: self._values["method"])
    seed = property(lambda self: self._values["seed"])
    runs_requested = property(lambda self: self._values["runs_requested"])
    exact_quantiles = property(lambda self: self._values["exact_quantiles"])
    has_do = property(lambda self: self._values["has_do"])
    fixed_do_junctions = property(lambda self: list(self._values["fixed_do_junctions"]))
    effects = property(lambda self: [ParameterEffect(*e) for e in self._values["effects"]])
    standards = property(lambda self: [StandardOutcome(Standard(*s[1:5]), s[0], s[5]) for s in self._values["standards"]])
    base = property(lambda self: Result(self._values["base"]))
    unit_names = property(lambda self: list(self._values["unit_names"]))
    unit_bases = property(lambda self: [Result(r) for r in self._values["unit_bases"]])
    unit_decks = property(lambda self: list(self._values["unit_decks"]))
    unit_reaches = property(lambda self: list(self._values["unit_reaches"]))
    deck_column = property(lambda self: self._values["deck_column"])
    reach_column = property(lambda self: self._values["reach_column"])
    unit_fixed_do = property(lambda self: [list(f) for f in self._values["unit_fixed_do"]])

    def _quantiles(self, values):
        return dict(zip(self._values["quantile_levels"], values))

    @property
    def do_minimum(self):
        mean, sd, quantiles = self._values["do_minimum"]
        return DistributionSummary(mean, sd, self._quantiles(quantiles))

    @property
    def quantities(self):
        return [QuantityStatistics(index, record, name, unit, modelled, list(base),
                                   [CellSummary(n, m, s, self._quantiles(q), b) for n, m, s, q, b in cells])
                for index, record, name, unit, modelled, base, cells in self._values["quantities"]]


# Arguments -----------------------------------------------------------------------------------

def _deck_of(decks, argument):
    if isinstance(decks, Deck):
        return decks
    if isinstance(decks, (str, os.PathLike)):
        return Deck.read(input_file(decks, argument))
    raise ArgumentTypeError(f"{argument} must be a Deck, a Network, a path or a list of them, not "
                            f"{type(decks).__name__}")


def _is_network(item):
    return isinstance(item, Network) or (isinstance(item, (str, os.PathLike))
                                         and os.fspath(item).lower().endswith(".net"))


def _member_path(item, argument):
    """The file of one deck or network of a study, absolute."""
    if isinstance(item, Network):
        return os.path.abspath(item.path)
    if isinstance(item, Deck):
        path = os.path.abspath(item.path) if item.path else ""
        if not path or Deck.read(path).text != item.text:
            raise ArgumentError(f"{argument}: a deck held in memory joins a study only as its file: write it first "
                             f"(Deck.write), then give the path")
        return path
    if isinstance(item, (str, os.PathLike)):
        return os.path.abspath(input_file(item, argument))
    raise ArgumentTypeError(f"{argument} must hold Decks, Networks or paths, not {type(item).__name__}")


def _deck_or_study(decks, argument):
    """(Deck, None) for one deck, or (None, paths) for a study: a network, or several decks and
    networks given as a list."""
    items = list(decks) if isinstance(decks, (list, tuple)) else [decks]
    if not items:
        raise ArgumentError(f"{argument} is an empty list")
    if len(items) == 1 and not _is_network(items[0]):
        return _deck_of(items[0], argument), None
    return None, [_member_path(item, argument) for item in items]


def _named_files(obs, argument):
    """A study's measured data given as {NAME: FILE}, as (name, absolute path) pairs."""
    if obs is None:
        return []
    if not hasattr(obs, "items"):
        raise ArgumentTypeError(f"{argument} of several decks or a network is a mapping {{NAME: FILE}}, NAME a deck or reach")
    pairs = []
    for name, path in obs.items():
        if not isinstance(name, str) or not name:
            raise ArgumentTypeError(f"{argument}: a name must be a deck's or a reach's name, not {name!r}")
        pairs.append((name, _input_path(path, f"{argument}[{name!r}]")))
    return pairs


def _study(paths, measured_of=(), distributions=""):
    """The study of `paths` through the checker's gate: DeckError on its errors, its warnings
    as CheckWarnings."""
    handle, error, raw = _halveron.load_study(paths, list(measured_of), distributions)
    _refuse_or_warn(error, [Finding(*f) for f in raw])
    return handle


def _input_path(path, argument):
    """An input file given as a path, absolute; '' for None."""
    return "" if path is None else os.path.abspath(input_file(path, argument))


def _names(value, argument):
    """A list of names given as "A,B", ["A", "B"] or one name."""
    if isinstance(value, str):
        items = value.split(",")
    elif isinstance(value, (list, tuple)):
        items = list(value)
    else:
        raise ArgumentTypeError(f"{argument} must be a name, names separated by commas, or a list of names")
    for item in items:
        if not isinstance(item, str):
            raise ArgumentTypeError(f"{argument} must hold names (str), not {item!r}")
        if not item:
            raise ArgumentError(f"{argument} has an empty name")
    if not items:
        raise ArgumentError(f"{argument} names nothing")
    if len(set(items)) != len(items):
        raise ArgumentError(f"{argument} names {next(i for i in items if items.count(i) > 1)} twice")
    return items


def _whole(value, argument, lowest, highest):
    if isinstance(value, bool):
        raise ArgumentTypeError(f"{argument} must be a whole number, not {value!r}")
    try:
        number = operator.index(value)
    except TypeError:
        raise ArgumentTypeError(f"{argument} must be a whole number, not {value!r}") from None
    if not lowest <= number <= highest:
        raise ArgumentError(f"{argument} must be {lowest} to {highest}, not {number}")
    return number


def _number(value, argument):
    if isinstance(value, (bool, str, bytes)):
        raise ArgumentTypeError(f"{argument} must be a number, not {value!r}")
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ArgumentTypeError(f"{argument} must be a number, not {value!r}") from None
    if not math.isfinite(number):
        raise ArgumentError(f"{argument} must be a finite number, not {value!r}")
    return number


def _choice(value, argument, choices):
    if value not in choices:
        listed = " or ".join(repr(c) for c in choices)
        raise ArgumentError(f"{argument} must be {listed}, not {value!r}")
    return value


def _mapping(value, argument):
    if value is None:
        return {}
    if not hasattr(value, "items"):
        raise ArgumentTypeError(f"{argument} must be a mapping, not {type(value).__name__}")
    return value


_MAX_JOBS = 1024
_RECORDS = 40


def _gate(deck, measured="", distributions=""):
    """The checker on the deck and the files the analysis reads: DeckError on its errors, its
    warnings as CheckWarnings."""
    error, raw = _halveron.check_analysis(deck._handle, measured, distributions)
    _refuse_or_warn(error, [Finding(*f) for f in raw])


def _refuse_or_warn(error, findings, stacklevel=4):
    if error:
        raise DeckError(error + ": nothing was run", findings)
    errors = [f for f in findings if f.severity == "error"]
    if errors:
        count = f"{len(errors)} error" + ("" if len(errors) == 1 else "s")
        lines = "\n".join(_line(f) for f in findings if f.severity != "note")
        raise DeckError(f"the check of the inputs found {count}: nothing was run\n{lines}", findings)
    for f in findings:
        if f.severity == "warning":
            warnings.warn(_line(f), CheckWarning, stacklevel)


def _provenance_inputs(single, study, *files):
    """The inputs of an analysis, when asked for: the deck as it was run with its measured
    data, or every file of the study; then the analysis' own files."""
    deck_part = deck_inputs(single) if single is not None else None
    study_files = list(study.files) if study is not None else []

    def inputs():
        listed = deck_part() if deck_part else [(path, None) for path in study_files]
        seen = {path for path, _ in listed}
        for path in files:
            if path and path not in seen and os.path.isfile(path):
                listed.append((path, None))
                seen.add(path)
        return listed

    return inputs


def _as_text(value):
    """An argument as the run record lists it: paths, decks and networks by their paths."""
    if isinstance(value, (Deck, Network)):
        return value.path
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    if isinstance(value, (list, tuple)):
        return [_as_text(v) for v in value]
    if hasattr(value, "items"):
        return {str(k): _as_text(v) for k, v in value.items()}
    return value


def _made(kind, values, call, inputs, started, seeds, options):
    provenance = Provenance(call, inputs, values["runs_made"], {}, started, now(), seeds)
    return kind(values, provenance, {k: _as_text(v) for k, v in options.items()})


# The analyses --------------------------------------------------------------------------------

def calibrate(decks, fit, *, obs=None, ranges=None, quantities=None, weights=None, method="local", seed=1,
              jobs=0):
    """Fit sensitivity codes at once to the station means of measured data by least squares.

    Parameters
    ----------
    decks : Deck, Network, path, or a list of them
        The deck to calibrate; or a study (several surveys of one river, networks of
        reaches), every station of every survey a residual of one least-squares problem.
    fit : str or list of str
        The codes to fit, as the parameter file names them: ``"COXY,SEDI"`` or
        ``["COXY", "SEDI"]``; per cent changes, degrees for TEMP. ``CODE@NAME`` fits a code
        in one deck or reach of a study apart from the others.
    obs : path or dict, optional
        The measured data; default the file the deck names after HALT. A study:
        ``{NAME: FILE}`` for the decks or reaches given their own.
    ranges : dict, optional
        ``{code: (low, high)}``, the range searched for a fitted code (as `fit` names it;
        default -90 to 500 per cent, -10 to 10 degrees for TEMP).
    quantities : list of int, optional
        The plot records fitted; default every modelled one with stations.
    weights : dict, optional
        ``{record: weight}``, multiplying a record's residuals (default 1);
        ``{"NAME:record": weight}`` in one deck or reach of a study.
    method : {"local", "global"}
        Levenberg-Marquardt from the deck's values, or a seeded random search of the ranges
        followed by the local fit.
    seed : int
        The global search's seed.
    jobs : int
        Model runs at once (0: one per core); the result is the same for any.

    Returns
    -------
    CalibrationResult
        Its `table` is the CSV of ``halveron calibrate --csv``, `residuals` that of
        ``--residuals``; `ok` is False (with `status` and `message`) when no fit was made.

    Raises
    ------
    DeckError
        The checker found errors in the deck or the measured data, or they do not read
        (nothing was run); its warnings come as `CheckWarning`s.
    ValueError, TypeError
        A bad argument, named in the message (an unknown code, an empty range, ...).
    FileNotFoundError
        `obs` names no file.
    halveron.Error
        The deck does not run as it stands.

    Examples
    --------
    >>> fit = halveron.calibrate("examples/cobb_river.dat", fit="COXY,SEDI",
    ...                          obs="examples/cobb_river_survey.ovl")
    >>> fit.table.loc[0, "parameter"], round(fit.table.loc[0, "fitted"], 1)
    ('COXY', 36.0)
    >>> calibrated = fit.calibrated_deck()   # calibrated.write(path) keeps it
    """
    single, paths = _deck_or_study(decks, "decks")
    codes = _names(fit, "fit")
    range_of = {}
    for code, pair in _mapping(ranges, "ranges").items():
        if not isinstance(pair, (tuple, list)) or len(pair) != 2:
            raise ArgumentTypeError(f"ranges: the range of {code} must be a pair (low, high), not {pair!r}")
        range_of[code] = (_number(pair[0], f"ranges[{code!r}]"), _number(pair[1], f"ranges[{code!r}]"))
    records = [_whole(r, "quantities", 1, _RECORDS) for r in ([] if quantities is None else quantities)]
    if len(set(records)) != len(records):
        raise ArgumentError("quantities names a record twice")
    weight_of = _weights(weights)
    _choice(method, "method", ("local", "global"))
    options = dict(decks=decks, fit=fit, obs=obs, ranges=ranges, quantities=quantities, weights=weights,
                   method=method, seed=seed, jobs=jobs)
    request = (codes, range_of, records, weight_of, method, _whole(seed, "seed", 0, 2**64 - 1),
               _whole(jobs, "jobs", 0, _MAX_JOBS))
    started = now()
    if single is None:
        named = _named_files(obs, "obs")
        study = _study(paths, named)
        values = _halveron.study_calibrate(study, *request)
        inputs = _provenance_inputs(None, study, *(p for _, p in named))
    else:
        obs = _input_path(obs, "obs")
        _gate(single, measured=obs)
        values = _halveron.calibrate(single._handle, *request, obs)
        inputs = _provenance_inputs(single, None, obs)
    return _made(CalibrationResult, values, "calibrate", inputs, started, [request[5]], options)


def _weights(weights):
    """{record: w} for every deck and reach, {"NAME:record": w} for one, as (scope, record, w)."""
    listed = []
    for key, w in _mapping(weights, "weights").items():
        scope, record = ("", key) if not isinstance(key, str) else (key.rpartition(":")[0], key.rpartition(":")[2])
        if isinstance(record, str):
            if not record.isdigit():
                raise ArgumentError(f"weights: {key!r} is not a record 1 to 40 or NAME:RECORD")
            record = int(record)
        listed.append((scope, _whole(record, "weights", 1, _RECORDS), _number(w, f"weights[{key!r}]")))
    return listed


def allocate(decks, loads, *, groups=None, standard=None, obs=None, rule="equal", raw=None, mos=0.0, min_factor=0.0,
             max_factor=100.0, jobs=0, spec=None, probability=None, runs=None, seed=None, method=None):
    """The largest factor on the concentrations of point loads for which DO meets its standard.

    Parameters
    ----------
    decks : Deck, Network, path, or a list of them
        The deck whose loads are allocated; or a study (a network, several decks of one river
        at its critical conditions): the factor meets the standard in every deck and reach.
    loads : str or list of str
        The loads, by the label in columns 1-10 of their quality cards (``"LABEL@MILE"``
        where a label repeats): ``"LOAD"`` or ``["LOAD@21", "MILL"]``; in a study a label is
        matched in every deck, or ``LABEL@DECK``, ``LABEL@REACH``, ``LABEL@REACH:MILE``.
    groups : list of str, optional
        The constituent groups scaled; default CBOD with NH3 or NBOD, those the deck has.
    standard : float, optional
        One DO standard (mg/L) for the whole river; default the DO standards (STD 05 cards)
        of the measured data.
    obs : path or dict, optional
        The measured data; default the file the deck names after HALT. A study:
        ``{NAME: FILE}`` for the decks or reaches given their own.
    rule : {"equal", "each", "concentration", "removal"}
        One factor common to every load; each load its own, then all scaled together; one
        effluent concentration for every load; one per-cent removal from the raw
        concentrations of `raw`.
    raw : dict, optional
        The rule "removal": ``{LABEL: MG_L}`` (every group allocated) or
        ``{LABEL: {GROUP: MG_L}}``, the untreated concentration of every load.
    mos : float
        Margin of safety: the allowed factors reduced by this many per cent.
    min_factor, max_factor : float
        The range of factors searched.
    jobs : int
        Threads of the "each" rule and of the samples (0: one per core).
    spec : path, optional
        With `probability`: the file of parameter distributions (as for `uncertainty`).
    probability : float, optional
        Between 0 and 1: the largest factor for which the probability that DO falls below
        the standard anywhere is at most this under the distributions of `spec` (rule
        "equal"), instead of never with the deck's own rates.
    runs, seed, method : optional
        With `probability`: the samples (default 1000), their seed (default 20261222) and
        how they are drawn, "lhs" (default) or "random", the same samples at every factor;
        "foea" gives the first-order approximation instead.

    Returns
    -------
    AllocationResult
        Its `table` is the CSV of ``halveron allocate --csv`` and `deck` the allocated deck;
        `ok` is False with status "no_answer" when the range holds no answer (see `limit`).

    Raises
    ------
    DeckError
        The checker found errors in the deck, the measured data or the distributions file,
        or they do not read (nothing was run).
    ValueError, TypeError
        A bad argument, named in the message (an unknown load or group, no DO standard, ...).
    FileNotFoundError
        `obs` names no file.
    halveron.Error
        The deck does not run as it stands.

    Examples
    --------
    >>> allocation = halveron.allocate("examples/cobb_river.dat", loads="LOAD@21,LOAD@8", mos=10)
    >>> round(allocation.factors[0].factor, 4), allocation.binding.mile
    (1.3955, 13.5)
    >>> list(allocation.table["conc_with_mos"])[:2]   # CBOD and NH3 of LOAD@21, mg/L
    [56.51683, 11.30337]
    >>> held = halveron.allocate("examples/cobb_river.dat", loads="LOAD@21,LOAD@8",
    ...                          spec="examples/cobb_river.unc", probability=0.1)
    >>> round(held.factors[0].factor, 4), held.probability.failing, round(held.probability.standard_error, 4)
    (0.7823, 100, 0.0095)
    """
    single, paths = _deck_or_study(decks, "decks")
    level = None if standard is None else _number(standard, "standard")
    _choice(rule, "rule", ("equal", "each", "concentration", "removal"))
    criterion = _criterion(spec, probability, runs, seed, method)
    request = dict(loads=_names(loads, "loads"), groups=[] if groups is None else _names(groups, "groups"),
                   rule=rule, raw=_raw(raw), mos=_number(mos, "mos"), min_factor=_number(min_factor, "min_factor"),
                   max_factor=_number(max_factor, "max_factor"), jobs=_whole(jobs, "jobs", 0, _MAX_JOBS),
                   **dict(zip(("spec", "probability", "runs", "seed", "method"), criterion)))
    options = dict(decks=decks, loads=loads, groups=groups, standard=standard, obs=obs, rule=rule, raw=raw, mos=mos,
                   min_factor=min_factor, max_factor=max_factor, jobs=jobs, spec=spec, probability=probability,
                   runs=runs, seed=seed, method=method)
    started = now()
    if single is None:
        named = _named_files(obs, "obs")
        study = _study(paths, named, criterion[0])
        values = _halveron.study_allocate(study, request, level)
        inputs = _provenance_inputs(None, study, *(p for _, p in named), criterion[0])
    else:
        obs = _input_path(obs, "obs")
        _gate(single, measured=obs, distributions=criterion[0])
        values = _halveron.allocate(single._handle, request, level, obs)
        inputs = _provenance_inputs(single, None, obs, criterion[0])
    seeds = [] if probability is None else [criterion[3]]
    return _made(AllocationResult, values, "allocate", inputs, started, seeds, options)


def _raw(raw):
    """The raw concentrations of the rule "removal" as (load, group, mg/L); group '' for every group."""
    listed = []
    for label, value in _mapping(raw, "raw").items():
        if not isinstance(label, str) or not label:
            raise ArgumentTypeError(f"raw: a load is named by its label, not {label!r}")
        by_group = value.items() if hasattr(value, "items") else [("", value)]
        for group, mg_l in by_group:
            listed.append((label, str(group), _number(mg_l, f"raw[{label!r}]")))
    return listed


def _criterion(spec, probability, runs, seed, method):
    """(spec, probability, runs, seed, method) of a probabilistic allocation; no
    distributions file ('') and the probability None for a deterministic one."""
    if probability is None:
        if spec is not None:
            raise ArgumentError("spec needs probability, the probability of falling below the standard allowed")
        given = [name for name, value in (("runs", runs), ("seed", seed), ("method", method)) if value is not None]
        if given:
            raise ArgumentError(f"{', '.join(given)} need{'s' if len(given) == 1 else ''} probability")
        return "", None, 0, 0, "lhs"
    if spec is None:
        raise ArgumentError("probability needs spec, the file of parameter distributions")
    p = _number(probability, "probability")
    if not 0 < p < 1:
        raise ArgumentError(f"probability must lie between 0 and 1, not {probability!r}")
    return (_input_path(spec, "spec"), p, _whole(1000 if runs is None else runs, "runs", 2, 1_000_000),
            _whole(20261222 if seed is None else seed, "seed", 0, 2**64 - 1),
            _choice("lhs" if method is None else method, "method", ("lhs", "random", "foea")))


def uncertainty(deck, spec, *, runs=1000, method="lhs", seed=20261222, jobs=0, obs=None, record=None,
                memory_mib=512):
    """Many runs of the deck with every uncertain parameter changed at once, summarised.

    Parameters
    ----------
    deck : Deck, Network, path, or a list of them
        The deck analysed; or a study: a network of reaches, or several decks and networks of
        one river, whose DO minimum is the lowest of them all (the tables gain `deck` and
        `reach` columns, the codes of `spec` may name one of them, COXY@MILL).
    spec : path
        The file of parameter distributions (and rank correlations).
    runs : int
        Model runs, 2 to 1,000,000 (Monte Carlo and Latin hypercube).
    method : {"lhs", "random", "foea"}
        Latin hypercube, simple random sampling, or the first-order error analysis from
        central differences.
    seed : int
        Every sample is drawn from it: the same seed gives the same result for any `jobs`.
    jobs : int
        Threads (0: one per core).
    obs : path or dict, optional
        The measured data whose DO standards give the probabilities of falling below them;
        default the file the deck names after HALT. A study: ``{NAME: FILE}`` for the decks
        or reaches given their own instead.
    record : int, optional
        A plot record to summarise besides the modelled quantities (in `quantities`, not in
        the table).
    memory_mib : int
        Memory for exact percentiles; beyond it they come from a sketch.

    Returns
    -------
    UncertaintyResult
        Its `table` is the CSV of ``halveron uncertainty --csv``, `samples` that of
        ``--samples``; `ok` is False with status "too_many_failures" when more than half the
        runs failed (what ran is summarised all the same).

    Raises
    ------
    DeckError
        The checker found errors in the deck (every deck and network of a study), its
        measured data or the distributions file, or they do not read (nothing was run).
    ValueError, TypeError
        A bad argument, named in the message.
    FileNotFoundError
        `spec` or `obs` names no file.
    halveron.Error
        The deck's own run fails.

    Examples
    --------
    >>> spread = halveron.uncertainty("examples/cobb_river.dat", "examples/cobb_river.unc",
    ...                               runs=200, seed=7)
    >>> spread.ok, len(spread.samples)
    (True, 200)
    >>> low = spread.do_minimum.quantiles[0.05]   # mg/L, the 5 % quantile of the DO minimum
    """
    single, paths = _deck_or_study(deck, "deck")
    if spec is None:
        raise ArgumentTypeError("spec must be the path of a file of parameter distributions, not None")
    spec = _input_path(spec, "spec")
    numbers = (_whole(runs, "runs", 2, 1_000_000), _whole(seed, "seed", 0, 2**64 - 1),
               _whole(jobs, "jobs", 0, _MAX_JOBS))
    _choice(method, "method", ("lhs", "random", "foea"))
    extra = 0 if record is None else _whole(record, "record", 1, _RECORDS)
    memory = _whole(memory_mib, "memory_mib", 1, 1 << 20)
    options = dict(deck=deck, spec=spec, runs=runs, method=method, seed=seed, jobs=jobs, obs=obs, record=record,
                   memory_mib=memory_mib)
    started = now()
    if single is None:
        named = _named_files(obs, "obs")
        study = _study(paths, named, spec)
        values = _halveron.study_uncertainty(study, spec, method, *numbers, [p for _, p in named], extra, memory)
        inputs = _provenance_inputs(None, study, *(p for _, p in named), spec)
    else:
        obs = _input_path(obs, "obs")
        _gate(single, measured=obs, distributions=spec)
        values = _halveron.uncertainty(single._handle, spec, method, *numbers, obs, extra, memory)
        inputs = _provenance_inputs(single, None, obs, spec)
    return _made(UncertaintyResult, values, "uncertainty", inputs, started, [numbers[1]], options)
