import subprocess

import pandas
import pytest

import halveron

RATES = "COXY lognormal 0 1.25\nSEDI lognormal 0 1.4\nREAER triangular -30 0 20\n"


@pytest.fixture
def rates(tmp_path):
    path = tmp_path / "rates.unc"
    path.write_text(RATES)
    return path


def test_sobol_frame_is_the_command_lines_csv_whatever_the_jobs(binary, example_dir, rates):
    deck = example_dir / "cobb_river.dat"
    one = halveron.sensitivity(deck, rates, method="sobol", runs=64, seed=3, jobs=1)
    four = halveron.sensitivity(halveron.Deck.read(deck), rates, method="sobol", runs=64, seed=3, jobs=4)
    pandas.testing.assert_frame_equal(one, four)
    assert list(one.columns) == ["parameter", "s1", "s1_low", "s1_high", "st", "st_low", "st_high"]
    assert one.attrs["runs_made"] == 1 + 64 * 5 and one.attrs["runs_failed"] == 0
    record = one.attrs["provenance"]
    assert record["seeds"] == [3] and record["runs"] == one.attrs["runs_made"]
    assert [f["path"] for f in record["inputs"]][::2] == [str(deck), str(rates)]
    csv = example_dir / "s.csv"
    subprocess.run([binary, "sensitivity", deck, "--spec", rates, "--method", "sobol", "--runs", "64", "--seed", "3",
                    "--csv", csv], check=True, capture_output=True)
    pandas.testing.assert_frame_equal(one, pandas.read_csv(csv))


def test_morris_along_the_river(deck, rates):
    frame = halveron.sensitivity(deck, rates, method="morris", runs=6, quantity=5)
    assert list(frame.columns) == ["junction", "river_mile", "parameter", "mu_star", "mu", "sigma"]
    assert len(frame) == 61 * 3
    assert (frame["mu_star"] >= frame["mu"].abs() - 1e-12).all()
    assert frame.attrs["quantity"] == "dissolved_oxygen"


@pytest.mark.parametrize("spec, kwargs, message", [
    ("COXY normal 0 10\nTEMP normal 0 1\ncorrelation COXY TEMP 0.4\n", {}, "the indices assume independent parameters"),
    (RATES, {"method": "fast"}, "method must be 'morris' or 'sobol'"),
    (RATES, {"method": "morris", "levels": 3}, "the levels are an even number"),
    (RATES, {"quantity": "do_max"}, "the quantity is 'do_minimum' or a plot record"),
    ("COXY normal\n", {}, "test.unc:1:"),
])
def test_bad_requests_raise_before_any_run(deck, tmp_path, spec, kwargs, message):
    path = tmp_path / "test.unc"
    path.write_text(spec)
    with pytest.raises(halveron.Error, match=message):
        halveron.sensitivity(deck, path, **kwargs)


def test_the_deck_checker_stops_it(deck, rates):
    broken = halveron.Deck.from_text(deck.text.replace("DEPTH D          4.0", "DEPTH D          4.x"), "broken.dat")
    with pytest.raises(halveron.Error, match=r"broken.dat:8:11: error"):
        halveron.sensitivity(broken, rates, method="sobol", runs=8)


def test_measured_data_errors_do_not_stop_it_as_on_the_command_line(binary, example_dir, rates):
    # The indices use no measured data: a broken measured-data file stops only the analyses that read it.
    (example_dir / "cobb_river.ovl").write_text("STA     C01                28.00\n05         7.x0      7.60      7.90\n")
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")
    with pytest.raises(halveron.DeckError, match=r"cobb_river.ovl:2:6: error"):
        halveron.uncertainty(deck, rates, runs=4)
    frame = halveron.sensitivity(deck, rates, method="morris", runs=4, seed=3)
    csv = example_dir / "s.csv"
    subprocess.run([binary, "sensitivity", example_dir / "cobb_river.dat", "--spec", rates, "--method", "morris",
                    "--runs", "4", "--seed", "3", "--csv", csv], check=True, capture_output=True)
    pandas.testing.assert_frame_equal(frame, pandas.read_csv(csv))
