"""Parallel runs in one process: the same results as runs one by one, in input order."""

import _thread
import threading
import time

import numpy as np
import pandas as pd
import pytest

import halveron

# Codes alone and together; temperatures lowered by 200 degrees leave no DO saturation, and
# that run fails.
SETS = [
    {},
    {"COXY": 20.0},
    {"COXY": -20.0, "TEMP": 1.5},
    {"SEDI": 50.0, "REAER": -10.0, "TEMP": -2.0},
    {"NONPFLOW": 35.0},
    {"TEMP": -200.0},
    {"DISP": 15.0, "WIDTH": 5.0},
    {"CSET": 10.0, "PHOTO": -30.0, "RESP": 30.0},
    {"TEMP": 0.25},
    {"COXY": 20.0},
]


def same(a, b):
    assert a.ok == b.ok
    assert a.messages == b.messages
    assert a.window_lines == b.window_lines
    assert a.records.tobytes() == b.records.tobytes()
    assert a.minimum_do == b.minimum_do


def test_eight_threads_equal_runs_one_by_one_and_a_failure_stays_in_its_place(deck):
    one_by_one = [deck.run(p) for p in SETS]
    parallel = halveron.run_many(deck, SETS * 3, jobs=8)
    assert len(parallel) == 3 * len(SETS)
    for k, result in enumerate(parallel):
        same(result, one_by_one[k % len(SETS)])
    failed = [k for k, r in enumerate(parallel) if not r.ok]
    assert failed == [5, 15, 25]
    assert "ZERO OXYGEN SATURATION" in parallel[5].messages[0].text
    assert parallel[5].minimum_do is None
    # The runs differ from each other: a mix-up of results would show.
    assert len({r.records.tobytes() for r in one_by_one if r.ok}) == len(SETS) - 2


def test_a_data_frame_gives_one_set_per_row_and_empty_cells_change_nothing(deck):
    table = pd.DataFrame({"COXY": [20.0, np.nan], "TEMP": [np.nan, -1.5]})
    results = halveron.run_many(deck, table, jobs=2)
    same(results[0], deck.run({"COXY": 20.0}))
    same(results[1], deck.run({"TEMP": -1.5}))


def test_a_bad_set_raises_before_any_run_naming_the_set(deck):
    with pytest.raises(halveron.Error, match=r"parameter set 2: unknown parameter code 'COXX'"):
        halveron.run_many(deck, [{}, {"COXY": 1.0}, {"COXX": 1.0}])
    with pytest.raises(halveron.Error, match=r"jobs must be 0 \(one per core\) to 1024"):
        halveron.run_many(deck, [{}], jobs=-1)
    with pytest.raises(halveron.Error, match=r"jobs must be 0 \(one per core\) to 1024"):
        halveron.run_many(deck, [{}] * 2000, threads=2000)
    with pytest.raises(halveron.Error, match="jobs and threads name the same setting"):
        halveron.run_many(deck, [{}], jobs=2, threads=2)
    assert halveron.run_many(deck, []) == []


def test_jobs_default_and_zero_and_the_threads_alias_give_the_same_results(deck):
    expected = [deck.run(p) for p in SETS]
    for kwargs in ({}, {"jobs": 0}, {"jobs": 3}, {"threads": 3}):
        results = halveron.run_many(deck, SETS, **kwargs)
        for got, want in zip(results, expected, strict=True):
            same(got, want)


def test_ctrl_c_stops_a_long_batch_soon_and_leaves_the_interpreter_working(deck):
    count = 40_000  # several seconds of runs on two threads
    start = time.monotonic()
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            halveron.run_many(deck, [{"COXY": 1.0}] * count, jobs=2)
    finally:
        timer.cancel()
    elapsed = time.monotonic() - start
    sample = time.monotonic()
    halveron.run_many(deck, [{"COXY": 1.0}] * 200, jobs=2)
    full = (time.monotonic() - sample) * count / 200
    assert elapsed < full / 2
    assert deck.run().ok
