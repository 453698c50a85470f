"""Runs spread over a local Dask cluster of worker processes equal the runs in threads."""

import datetime

import pytest

import halveron

distributed = pytest.importorskip("dask.distributed")
import halveron.dask  # noqa: E402

from conftest import EXAMPLES  # noqa: E402
from test_run_many import SETS, same  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(processes=True, n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def test_dask_runs_equal_run_many_in_input_order(client, deck):
    sets = SETS * 2
    expected = halveron.run_many(deck, sets, jobs=4)
    for batch in (3, None):
        got = halveron.dask.run_many(client, deck, sets, batch=batch)
        assert len(got) == len(expected)
        for a, b in zip(got, expected):
            same(a, b)


def test_dask_keeps_reports_and_checks_sets_before_sending(client, deck):
    stamp = datetime.datetime(2026, 7, 1, 12, 30)
    got = halveron.dask.run_many(client, deck, [{"COXY": 5.0}], report=True, stamp=stamp)
    assert "12:30 on 07/01/2026" in got[0].report
    assert got[0].report == deck.run({"COXY": 5.0}, report=True, stamp=stamp).report
    with pytest.raises(halveron.Error, match="parameter set 1: the value of TEMP is not a number"):
        halveron.dask.run_many(client, deck, [{}, {"TEMP": "warm"}])


def test_dask_runs_a_network_as_run_many_does(client):
    network = halveron.Network.read(EXAMPLES / "cobb_network" / "cobb_river.net")
    sets = [{"COXY": 20.0}, {"TEMP@MILL": 2.0}, {}]
    expected = halveron.run_many(network, sets)
    got = halveron.dask.run_many(client, network, sets, batch=2)
    for a, b in zip(got, expected):
        assert a.minimum_do == b.minimum_do
        for name in network.reaches:
            same(a.reach(name), b.reach(name))
    with pytest.raises(halveron.Error, match="parameter set 1: the network has no reach named OTTER"):
        halveron.dask.run_many(client, network, [{}, {"COXY@OTTER": 1.0}])


def test_dask_sends_back_only_what_is_kept(client, deck):
    sets = SETS * 2
    expected = halveron.run_many(deck, sets, keep=("dissolved_oxygen",))
    got = halveron.dask.run_many(client, EXAMPLES / "cobb_river.dat", sets, keep=("dissolved_oxygen",))
    for a, b in zip(got, expected):
        assert (a.kept, a.minimum_do, a.parameters) == (b.kept, b.minimum_do, b.parameters)
        assert a.profiles.equals(b.profiles)
    assert got[0].provenance["call"] == "halveron.dask.run_many" and got[0].provenance["runs"] == len(sets)
