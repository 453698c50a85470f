"""What a Result offers besides the records: tables, units, the summary, pickling."""

import datetime
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import halveron

STAMP = datetime.datetime(2026, 1, 2, 3, 4)


def test_profiles_are_the_records_by_junction_with_units(deck):
    result = deck.run({"COXY": 20.0})
    profiles, records = result.profiles, result.records
    assert list(profiles.index) == list(range(1, records.shape[1] + 1))
    assert profiles["mile"].iloc[0] == 0.0 and profiles["mile"].iloc[-1] == 30.0
    assert (profiles["km"].to_numpy() == records[0]).all()
    assert (profiles["dissolved_oxygen"].to_numpy() == records[5]).all()
    assert (profiles["flow"].to_numpy() == records[31]).all()
    assert profiles["dissolved_oxygen"].dtype == np.float32
    assert result.units["flow"] == "cfs" and result.units["dissolved_oxygen"] == "mg/L"
    # Groups the deck does not model are no columns; this deck models ammonia, not NBOD.
    assert "ammonia_nitrogen" in profiles and "nitrogenous_bod" not in profiles
    low = profiles["dissolved_oxygen"].idxmin()
    assert result.minimum_do == (profiles["dissolved_oxygen"][low], low, profiles["mile"][low])


@pytest.mark.parametrize(
    "column, metric_unit, factor",
    [("flow", "cu m/s", 0.02832), ("depth", "m", 0.3048), ("cross_sectional_area", "sq m", 0.09294),
     ("dissolved_oxygen", "mg/L", 1.0)],
)
def test_metric_profiles_use_the_program_s_factors(deck, column, metric_unit, factor):
    result = deck.run()
    metric = result.profiles_metric()
    assert metric.attrs["units"][column] == metric_unit
    expected = result.profiles[column].to_numpy() * np.float32(factor)
    assert (metric[column].to_numpy() == expected).all()


def test_summary_is_the_report_s_summary_table(deck):
    result = deck.run(report=True, stamp=STAMP)
    table = result.report.split("SUMMARY OF PREDICTED CONCENTRATIONS")[1]
    rows = [line.split() for line in table.splitlines() if line[:5].strip().isdigit()]
    summary = result.summary
    assert len(rows) == len(summary) == result.records.shape[1]
    decimals = [2, 2, 4, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2]
    for row, (junction, values) in zip(rows, summary.iterrows()):
        assert int(row[0]) == junction
        assert [float(x) for x in row[1:]] == [round(float(v), d) for v, d in zip(values, decimals)], junction
    # One name per quantity: the summary's columns are the profiles' own, value for value.
    profiles = result.profiles
    for name in summary.columns:
        assert (summary[name].sort_index().values == profiles[name].values).all(), name


def test_report_switches_and_stamp(deck):
    full = deck.run(report=True, stamp=STAMP).report
    short = deck.run(report=True, stamp=STAMP, listflag=False, summary=False).report
    assert "03:04 on 01/02/2026" in full
    assert len(short) < len(full) and "SUMMARY OF PREDICTED" not in short
    assert deck.run().report is None


def test_results_and_decks_pickle_whole(deck):
    result = deck.run({"TEMP": 1.0}, report=True)
    copy = pickle.loads(pickle.dumps(result))
    assert copy.records.tobytes() == result.records.tobytes()
    assert not copy.records.flags.writeable and not result.records.flags.writeable
    assert (copy.report, copy.messages, copy.window_lines, copy.minimum_do) == (
        result.report, result.messages, result.window_lines, result.minimum_do)
    assert copy.profiles.equals(result.profiles)
    assert pickle.loads(pickle.dumps(deck)).text == deck.text


def test_import_loads_no_qt():
    code = "import halveron; print(''.join(l for l in open('/proc/self/maps') if 'libQt' in l))"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert out.stdout.strip() == ""
