"""Networks of reaches from Python: the example network read, run with parameters for every
reach or one, many runs at once, and the profiles the command line writes."""

import csv
import shutil
import subprocess

import numpy as np
import pytest

import halveron
from conftest import EXAMPLES


@pytest.fixture(scope="module")
def network():
    return halveron.Network.read(EXAMPLES / "cobb_network" / "cobb_river.net")


def test_reaches_order_and_the_system_minimum(network):
    assert network.reaches == ["COBB", "MILL", "CEDAR"]
    assert network.order == ["MILL", "CEDAR", "COBB"]
    result = network.run()
    assert result.ok
    m = result.minimum_do
    assert (m.reach, m.mile) == ("COBB", 9.0)
    assert m.value == result.reach("COBB").minimum_do.value
    frame = result.profiles
    assert list(frame.columns[:3]) == ["reach", "junction", "mile"]
    assert frame.groupby("reach", sort=False).size().to_dict() == {"COBB": 61, "MILL": 17, "CEDAR": 11}
    with pytest.raises(halveron.Error, match="no reach named OTTER"):
        result.reach("OTTER")


def test_a_code_for_every_reach_or_for_one(network):
    base = network.run()
    all_reaches = network.run({"COXY": 30.0})
    mill_only = network.run({"COXY@MILL": 30.0})
    do = lambda r, name: r.reach(name).profiles["dissolved_oxygen"].to_numpy()  # noqa: E731
    for name in ("COBB", "MILL", "CEDAR"):
        assert not np.array_equal(do(all_reaches, name), do(base, name))
    # Only Mill Creek's rate changed: Cedar Run is as before, the main stem below Mill Creek is not.
    assert np.array_equal(do(mill_only, "CEDAR"), do(base, "CEDAR"))
    assert np.array_equal(do(mill_only, "MILL"), do(all_reaches, "MILL"))
    assert not np.array_equal(do(mill_only, "COBB"), do(base, "COBB"))
    with pytest.raises(halveron.Error, match="no reach named OTTER"):
        network.run({"COXY@OTTER": 1.0})
    with pytest.raises(halveron.Error, match="unknown parameter code 'COXX'"):
        network.run({"COXX@MILL": 1.0})
    with pytest.raises(ValueError, match="SEDI -150 %: a change of SEDI must be above -100 %"):
        network.run({"SEDI@MILL": -150.0})


def test_run_many_takes_a_network(network):
    sets = [{"COXY": 20.0}, {"SEDI@COBB": -50.0}, {}]
    many = halveron.run_many(network, sets, jobs=3)
    assert len(many) == 3
    for got, s in zip(many, sets):
        alone = network.run(s)
        for name in network.reaches:
            assert np.array_equal(got.reach(name).records, alone.reach(name).records)


def test_profiles_equal_the_command_lines_table(binary, tmp_path, network):
    shutil.copytree(EXAMPLES, tmp_path / "examples")
    folder = tmp_path / "examples" / "cobb_network"
    subprocess.run([binary, "run", "cobb_river.net", "--profiles", "all.csv"], cwd=folder, check=True,
                   capture_output=True)
    with open(folder / "all.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    frame = network.run().profiles
    assert [r["reach"] for r in rows] == list(frame["reach"])
    assert np.array_equal(np.array([float(r["Dissolved Oxygen (mg/L)"]) for r in rows], dtype=np.float32),
                          frame["dissolved_oxygen"].to_numpy())


def test_a_refused_network_raises_with_its_findings(tmp_path):
    shutil.copytree(EXAMPLES / "cobb_network", tmp_path / "net")
    (tmp_path / "net" / "bad.net").write_text("REACH COBB cobb_main.dat\nREACH MILL mill_creek.dat\nREACH X cedar_run.dat\n"
                                              "JOIN MILL INTO COBB AT 24\n")
    with pytest.raises(halveron.DeckError, match="1 error") as raised:
        halveron.Network.read(tmp_path / "net" / "bad.net")
    errors = [f for f in raised.value.findings if f.severity == "error"]
    assert (errors[0].line, errors[0].column) == (3, 7)
    assert "joins no reach" in errors[0].message
