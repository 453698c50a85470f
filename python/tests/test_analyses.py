"""Calibration, allocation and uncertainty from Python give the command line's tables."""

import hashlib
import os
import shutil
import subprocess
import threading
import time

import pandas
import pytest

import halveron

from conftest import EXAMPLES


@pytest.fixture
def river(example_dir):
    for name in ("cobb_river_survey.ovl", "cobb_river.unc"):
        shutil.copy(EXAMPLES / name, example_dir / name)
    return example_dir


def command(binary, folder, *words):
    subprocess.run([binary, *words], cwd=folder, check=True, capture_output=True)


# The command line's CSV names, which its files keep, against the profiles' ones.
CSV_NAMES = {"river_mile": "mile", "river_km": "km", "cbod": "carbonaceous_bodu", "nbod": "nitrogenous_bod",
             "conservative": "conservative_substance"}


def csv_table(path):
    """A CSV file of the command line under the names the package's tables use."""
    frame = pandas.read_csv(path).rename(columns=CSV_NAMES)
    if "quantity" in frame.columns:
        frame["quantity"] = frame["quantity"].replace(CSV_NAMES)
    return frame


def test_calibration_tables_and_deck_are_the_command_lines(binary, river):
    command(binary, river, "calibrate", "cobb_river.dat", "--fit", "COXY,SEDI", "--range", "SEDI=-80:100",
            "--obs", "cobb_river_survey.ovl", "--method", "global", "--seed", "3", "--csv", "fit.csv",
            "--residuals", "residuals.csv", "--out", "calibrated.dat")
    fit = halveron.calibrate(river / "cobb_river.dat", fit=["COXY", "SEDI"], ranges={"SEDI": (-80, 100)},
                             obs=river / "cobb_river_survey.ovl", method="global", seed=3, jobs=1)
    assert fit.ok and fit.stop == "converged"
    pandas.testing.assert_frame_equal(fit.table, pandas.read_csv(river / "fit.csv"))
    pandas.testing.assert_frame_equal(fit.residuals, csv_table(river / "residuals.csv"))
    assert fit.calibrated_deck().text == (river / "calibrated.dat").read_text(encoding="latin-1")
    # The fields are the table's values and the runs behind them.
    assert [p.fitted for p in fit.parameters] == pytest.approx(list(fit.table["fitted"]), rel=1e-9)
    assert fit.parameters[1].lower == -80 and fit.parameters[1].upper == 100
    assert list(fit.correlation.columns) == ["COXY", "SEDI"] and fit.correlation.loc["SEDI", "SEDI"] == 1
    assert len(fit.observations) == len(fit.residuals)
    assert all(q.after.rmse < q.before.rmse for q in fit.quantities)
    assert fit.cost_after < fit.cost_before
    assert fit.after.minimum_do.value != fit.before.minimum_do.value
    assert "Fitted parameters" in fit.report


def test_a_fitted_change_the_cards_cannot_hold_is_refused_as_a_deck(deck):
    fit = halveron.calibrate(deck, fit="REAER", obs=EXAMPLES / "cobb_river_survey.ovl")
    assert fit.ok
    with pytest.raises(halveron.Error, match="cannot hold the change of REAER"):
        fit.calibrated_deck()


@pytest.mark.parametrize("words, kwargs", [
    (["--load", "LOAD@21,LOAD@8", "--mos", "10"], {"loads": "LOAD@21,LOAD@8", "mos": 10}),
    (["--load", "LOAD@21", "--load", "LOAD@8", "--rule", "each", "--standard", "4.5"],
     {"loads": ["LOAD@21", "LOAD@8"], "rule": "each", "standard": 4.5, "jobs": 1}),
    (["--load", "LOAD@21,LOAD@8", "--rule", "removal", "--raw", "LOAD@21=250", "--raw", "LOAD@8=CBOD:200",
      "--raw", "LOAD@8=NH3:30"],
     {"loads": "LOAD@21,LOAD@8", "rule": "removal", "raw": {"LOAD@21": 250, "LOAD@8": {"CBOD": 200, "NH3": 30}}}),
])
def test_allocation_tables_and_deck_are_the_command_lines(binary, river, words, kwargs):
    command(binary, river, "allocate", "cobb_river.dat", *words, "--csv", "allocation.csv", "--tmdl", "tmdl.csv",
            "--out", "allocated.dat")
    allocation = halveron.allocate(halveron.Deck.read(river / "cobb_river.dat"), **kwargs)
    assert allocation.ok
    pandas.testing.assert_frame_equal(allocation.table, csv_table(river / "allocation.csv"))
    pandas.testing.assert_frame_equal(allocation.load_table, csv_table(river / "tmdl.csv"))
    assert allocation.deck.text == (river / "allocated.dat").read_text(encoding="latin-1")
    assert len(allocation.factors) == (2 if kwargs.get("rule") == "each" else 1)
    assert allocation.binding.binds and allocation.binding.do_value == pytest.approx(allocation.binding.standard, abs=1e-3)
    assert allocation.allocated.minimum_do.value < allocation.before.minimum_do.value


def test_an_allocation_held_to_a_probability_is_the_command_lines(binary, river):
    command(binary, river, "allocate", "cobb_river.dat", "--load", "LOAD@21,LOAD@8", "--spec", "cobb_river.unc",
            "--probability", "0.2", "--runs", "50", "--csv", "allocation.csv", "--out", "allocated.dat")
    allocation = halveron.allocate(river / "cobb_river.dat", loads="LOAD@21,LOAD@8", spec=river / "cobb_river.unc",
                                   probability=0.2, runs=50, jobs=2)
    assert allocation.ok
    pandas.testing.assert_frame_equal(allocation.table, csv_table(river / "allocation.csv"))
    assert allocation.deck.text == (river / "allocated.dat").read_text(encoding="latin-1")
    p = allocation.probability
    assert (p.probability, p.method, p.samples, p.allowed_failing, p.failing) == (0.2, "lhs", 50, 10, 10)
    assert p.standard_error == pytest.approx((0.2 * 0.8 / 50) ** 0.5)
    assert p.factor_low <= allocation.factors[0].factor <= p.factor_high
    # The answer is the (floor(P N) + 1)-th smallest of the samples' own factors.
    assert sorted(p.sample_factors)[10] == allocation.factors[0].factor
    assert list(p.samples_drawn.columns) == ["COXY", "CSET", "SEDI", "REAER", "TEMP"] and len(p.samples_drawn) == 50
    assert not allocation.binding.binds
    assert halveron.allocate(river / "cobb_river.dat", loads="LOAD@21").probability is None


def test_an_allocation_without_an_answer_in_the_range_says_which_end(deck):
    allocation = halveron.allocate(deck, loads="LOAD@21", max_factor=1.05)
    assert not allocation.ok
    assert (allocation.status, allocation.limit) == ("no_answer", "holds_at_maximum")
    assert allocation.message


@pytest.mark.parametrize("method", ["lhs", "random"])
def test_uncertainty_tables_are_the_command_lines_whatever_the_jobs(binary, river, method):
    command(binary, river, "uncertainty", "cobb_river.dat", "--spec", "cobb_river.unc", "--runs", "60",
            "--method", method, "--seed", "11", "--csv", "statistics.csv", "--samples", "samples.csv")
    spread = halveron.uncertainty(river / "cobb_river.dat", river / "cobb_river.unc", runs=60, method=method,
                                  seed=11, jobs=1)
    assert spread.ok and spread.method == method
    pandas.testing.assert_frame_equal(spread.table, csv_table(river / "statistics.csv"))
    pandas.testing.assert_frame_equal(spread.samples, pandas.read_csv(river / "samples.csv"))
    # One name per quantity: the table's and the quantities' are the profiles' columns.
    names = set(spread.table["quantity"])
    assert "carbonaceous_bodu" in names and names == {q.name for q in spread.quantities}
    assert names | {"mile", "km"} <= set(spread.base.profiles.columns) and "mile" in spread.table.columns
    assert [s.standard.value for s in spread.standards] == [5.0, 4.0]
    assert {e.parameter for e in spread.effects} == {"COXY", "CSET", "SEDI", "REAER", "TEMP"}
    if method == "lhs":
        do = spread.samples["do_minimum"]
        assert spread.do_minimum.mean == pytest.approx(do.mean(), rel=1e-6)
        assert spread.do_minimum.quantiles[0.5] == pytest.approx(do.median(), rel=1e-6)


@pytest.fixture
def two_surveys(river):
    for name in ("JULY.dat", "SEPT.dat"):
        shutil.copy(river / "cobb_river.dat", river / name)
    shutil.copytree(EXAMPLES / "cobb_network", river / "cobb_network")
    return river


@pytest.mark.parametrize("inputs, column", [
    (["cobb_network/cobb_river.net"], "reach"),
    (["JULY.dat", "SEPT.dat"], "deck"),
])
def test_uncertainty_of_a_study_is_the_command_lines(binary, two_surveys, inputs, column):
    command(binary, two_surveys, "uncertainty", *inputs, "--spec", "cobb_river.unc", "--runs", "40", "--seed", "2",
            "--csv", "statistics.csv", "--samples", "samples.csv")
    members = [halveron.Network.read(two_surveys / inputs[0])] if column == "reach" else \
        [two_surveys / inputs[0], halveron.Deck.read(two_surveys / inputs[1])]
    spread = halveron.uncertainty(members, two_surveys / "cobb_river.unc", runs=40, seed=2, jobs=1)
    assert spread.ok and spread.table.columns[0] == column
    pandas.testing.assert_frame_equal(spread.table, csv_table(two_surveys / "statistics.csv"))
    pandas.testing.assert_frame_equal(spread.samples, pandas.read_csv(two_surveys / "samples.csv"))
    assert len(spread.unit_bases) == len(spread.unit_names) == len(set(spread.table[column]))
    assert {s.unit_index for s in spread.standards} <= set(range(len(spread.unit_names)))


def test_calibration_of_two_surveys_is_the_command_lines(binary, river):
    for name in ("cobb_river_autumn.dat", "cobb_river_autumn_survey.ovl"):
        shutil.copy(EXAMPLES / name, river / name)
    (river / "calibrated").mkdir()
    command(binary, river, "calibrate", "cobb_river.dat", "cobb_river_autumn.dat", "--fit", "COXY,SEDI@cobb_river_autumn",
            "--obs", "cobb_river=cobb_river_survey.ovl", "--weights", "cobb_river:5=2", "--csv", "fit.csv",
            "--residuals", "residuals.csv", "--out-dir", "calibrated")
    fit = halveron.calibrate([river / "cobb_river.dat", river / "cobb_river_autumn.dat"],
                             fit="COXY,SEDI@cobb_river_autumn", obs={"cobb_river": river / "cobb_river_survey.ovl"},
                             weights={"cobb_river:5": 2})
    assert fit.ok and [u.label for u in fit.units] == ["cobb_river", "cobb_river_autumn"]
    pandas.testing.assert_frame_equal(fit.table, pandas.read_csv(river / "fit.csv"))
    pandas.testing.assert_frame_equal(fit.residuals, csv_table(river / "residuals.csv"))
    assert [(p.code, p.scope) for p in fit.parameters] == [("COXY", ""), ("SEDI", "cobb_river_autumn")]
    for name in ("cobb_river", "cobb_river_autumn"):
        written = river / "calibrated" / f"{name}.calibrated.dat"
        assert fit.calibrated_deck(name).text == written.read_text(encoding="latin-1")
    with pytest.raises(ValueError, match="name must be one of cobb_river, cobb_river_autumn"):
        fit.calibrated_deck()


def test_allocation_of_two_conditions_is_the_command_lines(binary, river):
    for name in ("cobb_river_winter.dat", "cobb_river_winter.ovl"):
        shutil.copy(EXAMPLES / name, river / name)
    (river / "out").mkdir()
    command(binary, river, "allocate", "cobb_river.dat", "cobb_river_winter.dat", "--load", "LOAD@21,LOAD@8",
            "--mos", "10", "--csv", "allocation.csv", "--tmdl", "tmdl.csv", "--out-dir", "out")
    allocation = halveron.allocate([river / "cobb_river.dat", river / "cobb_river_winter.dat"], loads="LOAD@21,LOAD@8",
                                   mos=10)
    pandas.testing.assert_frame_equal(allocation.table, csv_table(river / "allocation.csv"))
    pandas.testing.assert_frame_equal(allocation.load_table, csv_table(river / "tmdl.csv"))
    assert allocation.binding.deck in {"cobb_river", "cobb_river_winter"} and allocation.binding.binds
    assert sorted(b.deck for b in allocation.deck_bindings) == ["cobb_river", "cobb_river_winter"]
    for d in allocation.decks:
        written = river / "out" / (os.path.splitext(os.path.basename(d.path))[0] + ".allocated.dat")
        assert d.changed and d.text == written.read_text(encoding="latin-1")


def test_a_study_refuses_checker_errors_a_deck_edited_in_memory_and_a_single_measured_data_file(two_surveys):
    sept = two_surveys / "SEPT.dat"
    text = sept.read_text(encoding="latin-1")
    sept.write_text(text.replace(*BROKEN), encoding="latin-1")
    with pytest.raises(halveron.DeckError, match=r"SEPT.dat:8:11: error"):
        halveron.uncertainty([two_surveys / "JULY.dat", sept], two_surveys / "cobb_river.unc", runs=10)
    sept.write_text(text, encoding="latin-1")
    edited = halveron.Deck.read(sept)
    edited.add_comment("warmer")
    with pytest.raises(ValueError, match="write it first"):
        halveron.uncertainty([two_surveys / "JULY.dat", edited], two_surveys / "cobb_river.unc", runs=10)
    with pytest.raises(TypeError, match=r"obs of several decks or a network is a mapping \{NAME: FILE\}"):
        halveron.uncertainty([two_surveys / "JULY.dat", two_surveys / "SEPT.dat"], two_surveys / "cobb_river.unc",
                             runs=10, obs=two_surveys / "cobb_river.ovl")


def test_results_record_their_inputs_seeds_and_arguments(two_surveys):
    spec = two_surveys / "cobb_river.unc"
    single = halveron.uncertainty(two_surveys / "JULY.dat", spec, runs=10, seed=9).provenance
    assert (single["call"], single["runs"], single["seeds"]) == ("uncertainty", 10, [9])
    assert single["options"]["spec"] == str(spec) and single["options"]["runs"] == 10
    assert [i["path"] for i in single["inputs"]] == [str(two_surveys / p) for p in ("JULY.dat", "cobb_river.ovl",
                                                                                     "cobb_river.unc")]
    assert single["inputs"][2]["sha256"] == hashlib.sha256(spec.read_bytes()).hexdigest()
    network = halveron.uncertainty(two_surveys / "cobb_network/cobb_river.net", spec, runs=10).provenance
    paths = [i["path"] for i in network["inputs"]]
    assert paths[0].endswith("cobb_river.net") and any(p.endswith("mill_creek.ovl") for p in paths)
    assert paths[-1] == str(spec)
    fit = halveron.calibrate(two_surveys / "JULY.dat", fit="COXY", obs=two_surveys / "cobb_river_survey.ovl")
    assert fit.provenance["inputs"][-1]["path"] == str(two_surveys / "cobb_river_survey.ovl")
    assert fit.provenance["runs"] == fit.runs_made


def test_the_analysis_runs_without_the_interpreter_lock(deck):
    # This thread goes on while the analysis runs: no pause in it near the analysis' length.
    worker = threading.Thread(target=halveron.uncertainty, args=(deck, EXAMPLES / "cobb_river.unc"),
                              kwargs={"runs": 3000, "jobs": 1})
    start = last = time.perf_counter()
    longest = 0.0
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    assert longest < 0.5 * (last - start)


BROKEN = ("DEPTH D          4.0", "DEPTH D          4.x")


@pytest.mark.parametrize("analysis", [
    lambda d: halveron.calibrate(d, fit="COXY", obs=EXAMPLES / "cobb_river_survey.ovl"),
    lambda d: halveron.allocate(d, loads="LOAD@21"),
    lambda d: halveron.uncertainty(d, EXAMPLES / "cobb_river.unc", runs=10),
])
def test_checker_errors_stop_every_analysis(deck, analysis):
    broken = halveron.Deck.from_text(deck.text.replace(*BROKEN), str(EXAMPLES / "broken.dat"))
    with pytest.raises(halveron.DeckError, match=r"broken.dat:8:11: error") as raised:
        analysis(broken)
    assert any(f.severity == "error" for f in raised.value.findings)


def test_checker_warnings_come_as_check_warnings_and_the_analysis_goes_on(river):
    (river / "cobb_river.ovl").unlink()
    with pytest.warns(halveron.CheckWarning, match="cobb_river.ovl does not exist"):
        spread = halveron.uncertainty(river / "cobb_river.dat", river / "cobb_river.unc", runs=10)
    assert spread.ok and spread.standards == []


@pytest.mark.parametrize("call, error, message", [
    (lambda d: halveron.calibrate(d, fit="XYZ"), ValueError, "fit: unknown parameter code 'XYZ'"),
    (lambda d: halveron.calibrate(d, fit="COXY,COXY"), ValueError, "fit names COXY twice"),
    (lambda d: halveron.calibrate(d, fit=5), TypeError, "fit must be"),
    (lambda d: halveron.calibrate(d, fit="COXY", ranges={"SEDI": (0, 1)}), ValueError, "ranges: names 'SEDI'"),
    (lambda d: halveron.calibrate(d, fit="COXY", ranges={"COXY": (5, 1)}), ValueError, "COXY"),
    (lambda d: halveron.calibrate(d, fit="COXY", ranges={"COXY": 5}), TypeError, "ranges: the range of COXY"),
    (lambda d: halveron.calibrate(d, fit="COXY", weights={5: 0}), ValueError, "weight"),
    (lambda d: halveron.calibrate(d, fit="COXY", quantities=[41]), ValueError, "quantities must be 1 to 40"),
    (lambda d: halveron.calibrate(d, fit="COXY", method="newton"), ValueError, "method must be 'local' or 'global'"),
    (lambda d: halveron.calibrate(d, fit="COXY", jobs=-1), ValueError, "jobs must be 0 to 1024"),
    (lambda d: halveron.calibrate(d, fit="COXY", seed=1.5), TypeError, "seed must be a whole number"),
    (lambda d: halveron.calibrate(d, fit="COXY", obs="no/such.ovl"), FileNotFoundError, "no/such.ovl"),
    (lambda d: halveron.calibrate(42, fit="COXY"), TypeError, "decks must be a Deck"),
    (lambda d: halveron.allocate(d, loads="NOWHERE"), ValueError, "NOWHERE"),
    (lambda d: halveron.allocate(d, loads=""), ValueError, "loads has an empty name"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", rule="fair"), ValueError,
     "rule must be 'equal' or 'each' or 'concentration' or 'removal'"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", rule="removal", raw={"LOAD@21": "x"}), TypeError,
     r"raw\['LOAD@21'\] must be a number"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", mos="10"), TypeError, "mos must be a number"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", standard=float("nan")), ValueError, "standard must be a finite"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", groups=["XYZ"]), ValueError, "XYZ"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", probability=0.1), ValueError, "probability needs spec"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", spec=EXAMPLES / "cobb_river.unc"), ValueError,
     "spec needs probability"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", runs=10), ValueError, "runs needs probability"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", spec=EXAMPLES / "cobb_river.unc", probability=1.5), ValueError,
     "probability must lie between 0 and 1"),
    (lambda d: halveron.allocate(d, loads="LOAD@21", spec=EXAMPLES / "cobb_river.unc", probability=0.1, rule="each"),
     ValueError, "takes the rule equal"),
    (lambda d: halveron.uncertainty(d, None), TypeError, "spec must be the path"),
    (lambda d: halveron.uncertainty(d, EXAMPLES / "cobb_river.unc", runs=1), ValueError, "runs must be 2 to"),
    (lambda d: halveron.uncertainty(d, EXAMPLES / "cobb_river.unc", method="mc"), ValueError, "method must be"),
    (lambda d: halveron.uncertainty(d, EXAMPLES / "cobb_river.unc", record=0), ValueError, "record must be 1 to 40"),
])
def test_bad_arguments_are_named_before_any_run(deck, call, error, message):
    with pytest.raises(error, match=message):
        call(deck)
