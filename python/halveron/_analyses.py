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
from ._deck import CheckWarning, Deck, DeckError, Finding, _line
from ._result import Result

# The pieces of the results, named as the engine names them.
FittedParameter = namedtuple(
    "FittedParameter", "code lower upper initial fitted standard_error lower95 upper95 no_effect identifiable at_bound")
FittedParameter.__doc__ = """A fitted code: the range searched, where the local fit started, the fitted value and
its statistics (standard error, 95 % interval; at_bound "lower", "upper" or "none")."""
FitMetrics = namedtuple("FitMetrics", "count rmse bias nse kge")
FitMetrics.__doc__ = """Goodness of fit of one quantity: stations, RMSE, bias (modelled less measured),
Nash-Sutcliffe and Kling-Gupta efficiencies (NaN where undefined)."""
QuantityFit = namedtuple("QuantityFit", "record before after")
QuantityFit.__doc__ = """A fitted plot record with its FitMetrics before and after the fit."""
Observation = namedtuple(
    "Observation", "record station label mile measured minimum maximum spread weight junction fraction")
Observation.__doc__ = """A station mean the fit matches: its plot record, station number and label, river
mile, mean with the file's range, the spread its residual is divided by, its weight, and where
it lies (between `junction` and the next, `fraction` of the way)."""
BindingPoint = namedtuple("BindingPoint", "junction mile do_value standard binds")
BindingPoint.__doc__ = """Where the DO comes closest to its standard in a run: junction, river mile, DO and
standard (mg/L), and whether the standard holds there with equality (it binds)."""
LoadFactor = namedtuple("LoadFactor", "load own_factor factor factor_with_mos binding runs stopped")
LoadFactor.__doc__ = """The factor of a load (or of every load, rule "equal"): its own largest factor, the one
allowed, the one with the margin of safety, the BindingPoint at its own factor, the model runs
of its search and why the search stopped."""
AllocationProbability = namedtuple(
    "AllocationProbability",
    "probability method samples seed allowed_failing estimate failing standard_error factor_low factor_high "
    "probability_low probability_high sample_factors margin_mean margin_sd")
AllocationProbability.__doc__ = """An allocation held to a probability: P as asked, the method ("lhs", "random",
"foea"), the samples (first-order: runs per trial factor), the seed, floor(P N), the
probability of falling below the standard at the factor and the samples that do, its Monte
Carlo standard error, the factors at P -/+ 1.96 standard errors (factor_low, factor_high) and
those probabilities, every sample's own factor in sample order (-inf: fails at the minimum
factor, inf: holds at the maximum), and for the first-order method the DO margin's mean and
standard deviation at the factor (NaN and empty where a method has none)."""
DistributionSummary = namedtuple("DistributionSummary", "mean sd quantiles")
DistributionSummary.__doc__ = """Mean, standard deviation and the quantiles (a dict level: value) of a quantity."""
CellSummary = namedtuple("CellSummary", "count mean sd quantiles below")
CellSummary.__doc__ = """The runs' values of a quantity at one junction: how many runs gave one, mean, standard
deviation, quantiles (a dict level: value) and the share below the DO standard (NaN: none)."""
QuantityStatistics = namedtuple("QuantityStatistics", "record name unit modelled base cells")
QuantityStatistics.__doc__ = """A summarised plot record: its name and unit, whether it is modelled (False for the
extra record, which the table leaves out), its values in the deck as it is and a CellSummary
per junction."""
Standard = namedtuple("Standard", "record value km_upper km_lower")
Standard.__doc__ = """A standard: the least value of a plot record over a reach in km (infinite: the whole river)."""
StandardOutcome = namedtuple("StandardOutcome", "standard probability")
StandardOutcome.__doc__ = """A DO standard and how often the lowest DO within its reach fell below it."""
ParameterEffect = namedtuple(
    "ParameterEffect", "parameter rank_correlation partial_rank_correlation variance_share derivative")
ParameterEffect.__doc__ = """A parameter's effect on the DO minimum: Spearman's and the partial rank correlation
(Monte Carlo), its share of the variance and the derivative (first-order analysis)."""


def _frame(csv):
    import pandas

    return pandas.read_csv(io.StringIO(csv), keep_default_na=True)


class AnalysisResult:
    """What every analysis hands back besides its values.

    ok          the analysis found an answer (status "ok")
    status      "ok", "no_answer" (the question has no answer in the range asked, or the fit
                failed), "too_many_failures" (more than half the runs failed)
    message     with any status but ok: what is wrong, in words
    runs_made   model runs made, failed ones included; runs_failed: of those, runs with errors
    report      the text the command prints
    table       the command's CSV file (--csv) as a DataFrame
    """

    __slots__ = ("_values", "_table")

    def __init__(self, values):
        self._values = values
        self._table = None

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
    before, after       the deck's run and the fitted run (`Result`s)
    calibrated_deck()   the deck with the fitted changes written into its cards
    """

    __slots__ = ()

    @property
    def residuals(self):
        return _frame(self._values["residuals_csv"])

    parameters = property(lambda self: [FittedParameter(*p) for p in self._values["parameters"]])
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

    def calibrated_deck(self):
        """The deck with the fitted changes written into the cards of each code's data (in
        their own columns) and comments at the top saying what was fitted, as `--out` writes
        it; halveron.Error when a change cannot be written as cards (a reaeration rate the
        deck computes). Notes of codes without cards and of rounded values come as warnings."""
        text = self._values["calibrated_deck"]
        if text is None:
            raise _halveron.Error(self._values["calibrated_error"])
        for note in self._values["calibrated_notes"]:
            warnings.warn(note, UserWarning, 2)
        return Deck.from_text(text, self._values["path"])


class AllocationResult(AnalysisResult):
    """The result of `halveron.allocate`.

    table             label, group, river_mile, flow_cfs, the concentrations before, allowed
                      and with the margin of safety, and the loads in lb/day: the CSV of --csv
    limit             with status "no_answer": "fails_at_minimum" (the standard is not met
                      even at the smallest factor) or "holds_at_maximum"; else "none"
    groups            the constituent groups scaled
    factors           LoadFactor per load (rule "each") or one for every load ("equal")
    common_fraction   rule "each": the share of every own factor allowed together
    combined_runs, combined_stopped  the model runs of that search and why it stopped
    binding_before, binding, binding_with_mos  BindingPoints of the deck as given, of the run
                      at the allowed factors and of the allocated deck
    deck              the allocated deck (the concentrations with the margin of safety)
    path              the deck's path
    before, allocated the runs of the deck as given and of the allocated deck (`Result`s)
    probability       held to a probability: AllocationProbability; else None (the binding
                      points are then those of the deck's own rates at the factor)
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
    path = property(lambda self: self._values["path"])
    before = property(lambda self: Result(self._values["before"]))
    allocated = property(lambda self: Result(self._values["allocated"]))

    @property
    def probability(self):
        p = self._values["probability"]
        return None if p is None else AllocationProbability(*p[:12], list(p[12]), *p[13:])

    @property
    def deck(self):
        text = self._values["deck_text"]
        return Deck.from_text(text, self.path) if text else None


class UncertaintyResult(AnalysisResult):
    """The result of `halveron.uncertainty`.

    table               junction, river_mile, river_km, quantity, unit, base, mean, sd, p05 ...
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
    base                the deck's own run (`Result`)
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
    standards = property(lambda self: [StandardOutcome(Standard(*s[:4]), s[4]) for s in self._values["standards"]])
    base = property(lambda self: Result(self._values["base"]))

    def _quantiles(self, values):
        return dict(zip(self._values["quantile_levels"], values))

    @property
    def do_minimum(self):
        mean, sd, quantiles = self._values["do_minimum"]
        return DistributionSummary(mean, sd, self._quantiles(quantiles))

    @property
    def quantities(self):
        return [QuantityStatistics(record, name, unit, modelled, list(base),
                                   [CellSummary(n, m, s, self._quantiles(q), b) for n, m, s, q, b in cells])
                for record, name, unit, modelled, base, cells in self._values["quantities"]]


# Arguments -----------------------------------------------------------------------------------

def _deck_of(decks, argument):
    if isinstance(decks, Deck):
        return decks
    if isinstance(decks, (str, os.PathLike)):
        return Deck.read(decks)
    raise TypeError(f"{argument} must be a Deck or the path of a deck file, not {type(decks).__name__}")


def _input_path(path, argument):
    """An input file given as a path, absolute; '' for None."""
    if path is None:
        return ""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"{argument} must be a path (str or os.PathLike), not {type(path).__name__}")
    path = os.path.abspath(os.fspath(path))
    if not os.path.isfile(path):
        raise FileNotFoundError(2, f"{argument}: no such file", path)
    return path


def _names(value, argument):
    """A list of names given as "A,B", ["A", "B"] or one name."""
    if isinstance(value, str):
        items = value.split(",")
    elif isinstance(value, (list, tuple)):
        items = list(value)
    else:
        raise TypeError(f"{argument} must be a name, names separated by commas, or a list of names")
    for item in items:
        if not isinstance(item, str):
            raise TypeError(f"{argument} must hold names (str), not {item!r}")
        if not item:
            raise ValueError(f"{argument} has an empty name")
    if not items:
        raise ValueError(f"{argument} names nothing")
    if len(set(items)) != len(items):
        raise ValueError(f"{argument} names {next(i for i in items if items.count(i) > 1)} twice")
    return items


def _whole(value, argument, lowest, highest):
    if isinstance(value, bool):
        raise TypeError(f"{argument} must be a whole number, not {value!r}")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{argument} must be a whole number, not {value!r}") from None
    if not lowest <= number <= highest:
        raise ValueError(f"{argument} must be {lowest} to {highest}, not {number}")
    return number


def _number(value, argument):
    if isinstance(value, (bool, str, bytes)):
        raise TypeError(f"{argument} must be a number, not {value!r}")
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{argument} must be a number, not {value!r}") from None
    if not math.isfinite(number):
        raise ValueError(f"{argument} must be a finite number, not {value!r}")
    return number


def _choice(value, argument, choices):
    if value not in choices:
        listed = " or ".join(repr(c) for c in choices)
        raise ValueError(f"{argument} must be {listed}, not {value!r}")
    return value


def _mapping(value, argument):
    if value is None:
        return {}
    if not hasattr(value, "items"):
        raise TypeError(f"{argument} must be a mapping, not {type(value).__name__}")
    return value


_MAX_JOBS = 1024
_RECORDS = 40


def _gate(deck, measured="", distributions=""):
    """The checker on the deck and the files the analysis reads: DeckError on its errors, its
    warnings as CheckWarnings."""
    error, raw = _halveron.check_analysis(deck._handle, measured, distributions)
    findings = [Finding(*f) for f in raw]
    if error:
        raise DeckError(error + ": nothing was run", findings)
    errors = [f for f in findings if f.severity == "error"]
    if errors:
        count = f"{len(errors)} error" + ("" if len(errors) == 1 else "s")
        lines = "\n".join(_line(f) for f in findings)
        raise DeckError(f"the check of the inputs found {count}: nothing was run\n{lines}", findings)
    for f in findings:
        warnings.warn(_line(f), CheckWarning, 3)


# The analyses --------------------------------------------------------------------------------

def calibrate(decks, fit, *, obs=None, ranges=None, quantities=None, weights=None, method="local", seed=1,
              jobs=0):
    """Fit sensitivity codes at once to the station means of measured data by least squares.

    Parameters
    ----------
    decks : Deck or path
        The deck to calibrate.
    fit : str or list of str
        The codes to fit, as the parameter file names them: ``"COXY,SEDI"`` or
        ``["COXY", "SEDI"]``; per cent changes, degrees for TEMP.
    obs : path, optional
        The measured data; default the file the deck names after HALT.
    ranges : dict, optional
        ``{code: (low, high)}``, the range searched for a fitted code (default -90 to 500 per
        cent, -10 to 10 degrees for TEMP).
    quantities : list of int, optional
        The plot records fitted; default every modelled one with stations.
    weights : dict, optional
        ``{record: weight}``, multiplying a record's residuals (default 1).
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
        The checker found errors in the deck or the measured data (nothing was run); its
        warnings come as `CheckWarning`s.
    ValueError, TypeError
        A bad argument, named in the message (an unknown code, an empty range, ...).
    FileNotFoundError
        `obs` names no file.
    halveron.Error
        The deck does not run as it stands, or the measured data do not read.

    Examples
    --------
    >>> fit = halveron.calibrate("examples/cobb_river.dat", fit="COXY,SEDI",
    ...                          obs="examples/cobb_river_survey.ovl")
    >>> fit.table.loc[0, "parameter"], round(fit.table.loc[0, "fitted"], 1)
    ('COXY', 36.0)
    >>> calibrated = fit.calibrated_deck()   # calibrated.write(path) keeps it
    """
    deck = _deck_of(decks, "decks")
    codes = _names(fit, "fit")
    range_of = {}
    for code, pair in _mapping(ranges, "ranges").items():
        if not isinstance(pair, (tuple, list)) or len(pair) != 2:
            raise TypeError(f"ranges: the range of {code} must be a pair (low, high), not {pair!r}")
        range_of[code] = (_number(pair[0], f"ranges[{code!r}]"), _number(pair[1], f"ranges[{code!r}]"))
    records = [_whole(r, "quantities", 1, _RECORDS) for r in ([] if quantities is None else quantities)]
    if len(set(records)) != len(records):
        raise ValueError("quantities names a record twice")
    weight_of = {_whole(r, "weights", 1, _RECORDS): _number(w, f"weights[{r!r}]")
                 for r, w in _mapping(weights, "weights").items()}
    _choice(method, "method", ("local", "global"))
    obs = _input_path(obs, "obs")
    _gate(deck, measured=obs)
    values = _halveron.calibrate(deck._handle, codes, range_of, records, weight_of, method,
                                 _whole(seed, "seed", 0, 2**64 - 1), _whole(jobs, "jobs", 0, _MAX_JOBS), obs)
    return CalibrationResult(values)


def allocate(decks, loads, *, groups=None, standard=None, obs=None, rule="equal", mos=0.0, min_factor=0.0,
             max_factor=100.0, jobs=0, spec=None, probability=None, runs=1000, seed=20261222, method="lhs"):
    """The largest factor on the concentrations of point loads for which DO meets its standard.

    Parameters
    ----------
    decks : Deck or path
        The deck whose loads are allocated.
    loads : str or list of str
        The loads, by the label in columns 1-10 of their quality cards (``"LABEL@MILE"``
        where a label repeats): ``"LOAD"`` or ``["LOAD@21", "MILL"]``.
    groups : list of str, optional
        The constituent groups scaled; default CBOD with NH3 or NBOD, those the deck has.
    standard : float, optional
        One DO standard (mg/L) for the whole river; default the DO standards (STD 05 cards)
        of the measured data.
    obs : path, optional
        The measured data; default the file the deck names after HALT.
    rule : {"equal", "each"}
        One factor common to every load, or each load its own, then all scaled together.
    mos : float
        Margin of safety: the allowed factors reduced by this many per cent.
    min_factor, max_factor : float
        The range of factors searched.
    jobs : int
        Threads of the "each" rule and of the samples (0: one per core).
    spec : path, optional
        With `probability`: the file of parameter distributions of `halveron.uncertainty`.
    probability : float, optional
        With `spec`: the factor is the largest at which the probability that the DO falls
        below the standard anywhere is at most this (between 0 and 1) under the distributions;
        rule "equal" only.
    runs, seed, method
        The samples of `probability`: 2 to 1,000,000 runs drawn by "lhs" or "random" from the
        seed (the same samples at every factor; the same answer for any `jobs`), or "foea",
        the first-order approximation.

    Returns
    -------
    AllocationResult
        Its `table` is the CSV of ``halveron allocate --csv`` and `deck` the allocated deck;
        `ok` is False with status "no_answer" when the range holds no answer (see `limit`).

    Raises
    ------
    DeckError
        The checker found errors in the deck or the measured data (nothing was run).
    ValueError, TypeError
        A bad argument, named in the message (an unknown load or group, no DO standard, ...).
    FileNotFoundError
        `obs` names no file.
    halveron.Error
        The deck does not run as it stands, or the measured data do not read.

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
    deck = _deck_of(decks, "decks")
    labels = _names(loads, "loads")
    group_codes = [] if groups is None else _names(groups, "groups")
    level = None if standard is None else _number(standard, "standard")
    _choice(rule, "rule", ("equal", "each"))
    numbers = [_number(v, name) for v, name in ((mos, "mos"), (min_factor, "min_factor"), (max_factor, "max_factor"))]
    obs = _input_path(obs, "obs")
    if (spec is None) != (probability is None):
        raise TypeError("spec and probability are given together, or neither")
    held = None if probability is None else _number(probability, "probability")
    spec = "" if spec is None else _input_path(spec, "spec")
    count = _whole(runs, "runs", 2, 1_000_000)
    _choice(method, "method", ("lhs", "random", "foea"))
    _gate(deck, measured=obs, distributions=spec)
    values = _halveron.allocate(deck._handle, labels, group_codes, level, obs, rule, *numbers,
                                _whole(jobs, "jobs", 0, _MAX_JOBS), spec, held, count,
                                _whole(seed, "seed", 0, 2**64 - 1), method)
    return AllocationResult(values)


def uncertainty(deck, spec, *, runs=1000, method="lhs", seed=20261222, jobs=0, obs=None, record=None,
                memory_mib=512):
    """Many runs of the deck with every uncertain parameter changed at once, summarised.

    Parameters
    ----------
    deck : Deck or path
        The deck analysed.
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
    obs : path, optional
        The measured data whose DO standards give the probabilities of falling below them;
        default the file the deck names after HALT.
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
        The checker found errors in the deck, its measured data or the distributions file
        (nothing was run).
    ValueError, TypeError
        A bad argument, named in the message.
    FileNotFoundError
        `spec` or `obs` names no file.
    halveron.Error
        The distributions file does not read, or the deck's own run fails.

    Examples
    --------
    >>> spread = halveron.uncertainty("examples/cobb_river.dat", "examples/cobb_river.unc",
    ...                               runs=200, seed=7)
    >>> spread.ok, len(spread.samples)
    (True, 200)
    >>> low = spread.do_minimum.quantiles[0.05]   # mg/L, the 5 % quantile of the DO minimum
    """
    deck = _deck_of(deck, "deck")
    if spec is None:
        raise TypeError("spec must be the path of a file of parameter distributions, not None")
    spec = _input_path(spec, "spec")
    count = _whole(runs, "runs", 2, 1_000_000)
    _choice(method, "method", ("lhs", "random", "foea"))
    extra = 0 if record is None else _whole(record, "record", 1, _RECORDS)
    memory = _whole(memory_mib, "memory_mib", 1, 1 << 20)
    obs = _input_path(obs, "obs")
    _gate(deck, measured=obs, distributions=spec)
    values = _halveron.uncertainty(deck._handle, spec, method, count, _whole(seed, "seed", 0, 2**64 - 1),
                                   _whole(jobs, "jobs", 0, _MAX_JOBS), obs, extra, memory)
    return UncertaintyResult(values)
