"""Results of many runs kept lean, and gathered into one DataFrame or xarray Dataset."""

import datetime
import math
import pickle

import numpy as np
import pytest

import halveron

from conftest import EXAMPLES

SETS = [{"COXY": 20.0}, {"TEMP": -200.0}, {"COXY": -10.0, "SEDI": 30.0}]  # the second fails
DO = 5  # the plot record of dissolved oxygen


# keep, the records a lean result holds, the profile columns past mile and km, whether the
# summary reads
KEEPS = [
    ("minimum_do", (), [], False),
    ((DO,), (0, DO), ["dissolved_oxygen"], False),
    (("dissolved_oxygen", "flow"), (0, DO, 31), ["dissolved_oxygen", "flow"], False),
    ("summary", (0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 31), None, True),
]


@pytest.mark.parametrize("keep, records, columns, summary", KEEPS)
def test_a_lean_result_holds_what_was_kept_and_the_same_values(deck, keep, records, columns, summary):
    full = halveron.run_many(deck, SETS)
    lean = halveron.run_many(deck, SETS, keep=keep)
    for a, b in zip(lean, full):
        assert (a.ok, a.minimum_do, a.messages, a.parameters) == (b.ok, b.minimum_do, b.messages, b.parameters)
        assert a.window_lines == [] and a.report is None
    a, b = lean[0], full[0]
    assert a.kept == records
    if columns is not None:
        assert list(a.profiles.columns) == (["mile", "km"] + columns if records else ["mile", "km"])
    if records:
        for name in a.profiles.columns:
            assert a.profiles[name].equals(b.profiles[name])
    else:
        assert a.profiles.empty
    if summary:
        assert a.summary.equals(b.summary)
    else:
        with pytest.raises(ValueError, match="the summary was not kept"):
            a.summary
    # What is not kept does not travel: a pickled lean result is a fraction of a full one.
    for r in lean:  # the failed run too, which has no profiles
        restored = pickle.loads(pickle.dumps(r))
        assert restored.kept == records and restored.minimum_do == r.minimum_do
        assert np.array_equal(restored.records, r.records, equal_nan=True)
    assert len(pickle.dumps(a)) < len(pickle.dumps(b)) / (1 if summary else 3)


def test_the_report_is_kept_when_asked_for(deck):
    stamp = datetime.datetime(2026, 7, 1, 12, 30)
    lean, = halveron.run_many(deck, [{"COXY": 20.0}], keep=("minimum_do", "report"), stamp=stamp)
    assert lean.report == deck.run({"COXY": 20.0}, report=True, stamp=stamp).report
    assert lean.kept == ()


def test_results_table_has_a_row_per_run(deck):
    results = halveron.run_many(deck, SETS, keep="minimum_do")
    table = halveron.results_table(results)
    assert list(table.columns) == ["COXY", "TEMP", "SEDI", "ok", "minimum_do", "minimum_do_junction",
                                   "minimum_do_mile", "errors"]
    assert list(table["ok"]) == [True, False, True]
    assert table.loc[0, "COXY"] == 20.0 and math.isnan(table.loc[0, "TEMP"])
    assert math.isnan(table.loc[1, "minimum_do"]) and table.loc[1, "errors"] > 0
    m = results[2].minimum_do
    assert (table.loc[2, "minimum_do"], table.loc[2, "minimum_do_mile"]) == (np.float32(m.value), np.float32(m.mile))


def test_results_table_of_a_network_names_the_reach():
    network = halveron.Network.read(EXAMPLES / "cobb_network" / "cobb_river.net")
    results = halveron.run_many(network, [{"COXY@MILL": 20.0}, {}], keep="minimum_do")
    table = halveron.results_table(results)
    assert list(table["minimum_do_reach"]) == [r.minimum_do.reach for r in results]
    assert table.loc[0, "COXY@MILL"] == 20.0 and math.isnan(table.loc[1, "COXY@MILL"])
    with pytest.raises(TypeError, match="one reach's"):
        halveron.to_xarray(results)


def test_to_xarray_is_run_by_junction_with_parameters_as_coordinates(deck):
    results = halveron.run_many(deck, SETS, keep=("dissolved_oxygen",))
    data = halveron.to_xarray(results)
    assert data["dissolved_oxygen"].dims == ("run", "junction")
    assert set(data.data_vars) == {"dissolved_oxygen", "ok", "minimum_do", "minimum_do_mile"}
    assert data["dissolved_oxygen"].attrs["units"] == "mg/L"
    full = results[0]
    assert np.array_equal(data["mile"].values, full.profiles["mile"].values)
    assert np.array_equal(data["km"].values, full.profiles["km"].values)
    assert np.array_equal(data["dissolved_oxygen"][0].values, full.profiles["dissolved_oxygen"].values)
    assert np.isnan(data["dissolved_oxygen"][1].values).all()  # the failed run
    assert list(data["COXY"].values[[0, 2]]) == [20.0, -10.0] and np.isnan(data["SEDI"].values[0])
    # Picking a run by its parameter works as with any coordinate.
    assert data.swap_dims(run="COXY").sel(COXY=-10.0)["minimum_do"] == np.float32(results[2].minimum_do.value)


def test_to_xarray_of_outcomes_only_has_no_junctions(deck):
    data = halveron.to_xarray(halveron.run_many(deck, SETS, keep="minimum_do"))
    assert dict(data.sizes) == {"run": 3, "junction": 0}
    assert list(data["ok"].values) == [True, False, True]
