"""Problems of the caller's making raise halveron.Error with the program's own message."""

import math
import re

import pytest

import halveron

from conftest import EXAMPLES

NOT_A_DECK = [
    ("readme.dat", "# HALVERON\n\nHALVERON models dissolved oxygen\n", "INVALID NETWORK: NUMBER OF SECTIONS BELOW 1"),
    ("words.dat", "HALVERON models dissolved oxygen\nalong one river\n", "FORMAT ERROR AT LINE NUMBER   2:along one river"),
    ("empty.dat", "", "UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     0"),
    ("title_only.dat", "A TITLE\n", "UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     1"),
    ("bad_network.dat", "A TITLE\n   abc\nHALT\n", "FORMAT ERROR AT LINE NUMBER   2"),
]


@pytest.mark.parametrize("name, text, message", NOT_A_DECK)
def test_a_file_that_is_not_a_deck(tmp_path, name, text, message):
    (tmp_path / name).write_text(text)
    with pytest.raises(halveron.DeckError, match=message):
        halveron.Deck.read(tmp_path / name)
    with pytest.raises(halveron.DeckError, match=message) as raised:
        halveron.Deck.from_text(text)
    assert isinstance(raised.value, ValueError)


def test_a_file_that_is_not_a_deck_carries_the_checkers_findings(tmp_path):
    with pytest.raises(halveron.DeckError) as raised:
        halveron.Deck.from_text("A TITLE\n   abc\nHALT\n", "bad.dat")
    errors = [f for f in raised.value.findings if f.severity == "error"]
    assert errors and (errors[0].file, errors[0].line) == ("bad.dat", 2)


def test_a_missing_file_or_a_folder_is_a_file_not_found_error(tmp_path, deck):
    for path, words in ((tmp_path / "missing.dat", "no such file"), (tmp_path, "a folder, not a file")):
        for attempt in (lambda: halveron.Deck.read(path), lambda: halveron.run_many(path, [{}]),
                        lambda: halveron.Network.read(path), lambda: halveron.measured_data.read(path),
                        lambda: halveron.sensitivity(deck, path)):
            with pytest.raises(FileNotFoundError, match=words) as raised:
                attempt()
            assert isinstance(raised.value, halveron.Error) and raised.value.filename == str(path)


BAD_PARAMETERS = [
    ({"COXX": 20.0}, ValueError, "unknown parameter code 'COXX'"),
    ({"coxy": 20.0}, ValueError, "unknown parameter code 'coxy'"),
    ({"COXY": "20"}, TypeError, "the value of COXY is not a number: '20'"),
    ({"COXY": None}, TypeError, "the value of COXY is not a number: None"),
    ({"TEMP": math.nan}, ValueError, "the value of TEMP is not a number"),
    ({"TEMP": math.inf}, ValueError, "the value of TEMP is not a number"),
    ({"TEMP": 1e39}, ValueError, "the value of TEMP is not a number"),
    ({7: 1.0}, TypeError, "a parameter code must be text, not 7"),
    ([("COXY", 1.0)], TypeError, "parameters must be a mapping of code to value, not list"),
]


@pytest.mark.parametrize("parameters, kind, message", BAD_PARAMETERS)
def test_bad_parameters(deck, parameters, kind, message):
    with pytest.raises(kind, match=re.escape(message)) as raised:
        deck.run(parameters)
    assert isinstance(raised.value, halveron.Error)


# A change no quantity can take is a ValueError naming the code and its bound, in a single run
# and in a batch (with the set's index); a load may vanish (-100 %), a rate may not.
BEYOND_BOUND = [
    ({"COXY": -250.0}, "COXY -250 %: a change of COXY must be above -100 %"),
    ({"SEDI": -100.0}, "SEDI -100 %: a change of SEDI must be above -100 %"),
    ({"TEMP": 1.0, "WIDTH": -120.0}, "WIDTH -120 %: a change of WIDTH must be above -100 %"),
    ({"NONPCBOD": -100.5}, "NONPCBOD -100.5 %: a change of NONPCBOD must be at least -100 %"),
]


@pytest.mark.parametrize("parameters, message", BEYOND_BOUND)
def test_changes_beyond_a_bound(deck, parameters, message):
    with pytest.raises(ValueError, match=message):
        deck.run(parameters)
    with pytest.raises(ValueError, match="parameter set 1: " + message):
        halveron.run_many(deck, [{"COXY": 10.0}, parameters])


def test_changes_at_a_bound_that_allows_them(deck):
    assert deck.run({"NONPCBOD": -100.0, "TEMP": -30.0, "COXY": -99.0}).ok


# Each bad argument raises the built-in exception a caller expects, naming the argument and
# what it takes; none is the binding layer's own error.
BAD_ARGUMENTS = [
    (lambda d: d.run(deciflag="yes"), TypeError, "deciflag takes True or False, not 'yes'"),
    (lambda d: d.run(listlfag=False), TypeError, "unknown report switch 'listlfag': the switches are listflag"),
    (lambda d: d.run(report="no"), TypeError, "report takes True or False, not 'no'"),
    (lambda d: d.run(stamp="2026-01-01"), TypeError, "stamp must be a datetime.datetime, not str"),
    (lambda d: halveron.run_many(d, [{}], jobs="4"), TypeError, "jobs must be a whole number, not '4'"),
    (lambda d: halveron.run_many(d, [{}], jobs=2.5), TypeError, "jobs must be a whole number, not 2.5"),
    (lambda d: halveron.run_many(d, {"COXY": 1.0}), TypeError, "parameter_sets must be a sequence of mappings"),
    (lambda d: halveron.run_many(d, 5), TypeError, "parameter_sets must be a sequence of mappings"),
    (lambda d: halveron.run_many(42, [{}]), TypeError, "deck must be a halveron.Deck, a halveron.Network or a path"),
    (lambda d: halveron.run_many(d, [{}], keep="profiles"), ValueError, "keep: unknown 'profiles'"),
    (lambda d: halveron.run_many(d, [{}], keep=[5, 7]), ValueError, "keep: 7 is not a plot record"),
    (lambda d: halveron.run_many(d, [{}], keep=[1.5]), TypeError, "keep takes words, record numbers or column names"),
    (lambda d: halveron.Deck.read(3), TypeError, "path must be a path (str or os.PathLike), not int"),
    (lambda d: d.set_value(0, "widht", 1.0), ValueError, "unknown field 'widht'"),
    (lambda d: d.card(10_000), ValueError, "no card at position 10000"),
    (lambda d: d.card("3"), TypeError, "position must be a whole number, not '3'"),
    (lambda d: d.copy().set_value(3, "mile", "2.5"), TypeError, "value must be a number, not '2.5'"),
    (lambda d: d.find(kind=5), TypeError, "kind, group and code must be text (str), not 5"),
    (lambda d: d.write(5), TypeError, "path must be a path (str or os.PathLike), not int"),
    (lambda d: halveron.sensitivity(d, EXAMPLES / "cobb_river_rates.unc", runs="many"), TypeError,
     "runs must be a whole number, not 'many'"),
    (lambda d: halveron.sensitivity(d, EXAMPLES / "cobb_river_rates.unc", seed=-1), ValueError,
     "seed must be 0 or more, not -1"),
]


@pytest.mark.parametrize("call, kind, message", BAD_ARGUMENTS)
def test_bad_arguments_name_themselves(deck, call, kind, message):
    with pytest.raises(kind, match=re.escape(message)) as raised:
        call(deck)
    assert isinstance(raised.value, halveron.Error)


def test_bad_text(deck):
    with pytest.raises(halveron.Error, match="characters that a deck cannot"):
        halveron.Deck.from_text("TITLE \u2603\n")
    with pytest.raises(halveron.Error, match="expected text"):
        halveron.Deck.from_text(42)


def test_a_deck_with_errors_is_a_result_not_an_exception(deck):
    broken = halveron.Deck.from_text(deck.text.replace("\nHALT", "\nHALX"))
    result = broken.run()
    assert not result.ok and result.errors > 0
    assert result.messages and result.messages[-1].line > 100
    assert result.profiles.empty and result.minimum_do is None


def shift_measured_data(folder):
    """The example's measured data with every number one column to the right."""
    path = folder / "cobb_river.ovl"
    path.write_text(re.sub(r"(?m)^(\d\d )", r"\1 ", path.read_text()))


def test_runs_with_parameters_stop_on_the_checkers_errors(example_dir):
    shift_measured_data(example_dir)
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")
    assert deck.run().ok, "a plain run is the model's own: the measured data is no part of it"
    for attempt in (lambda: deck.run(parameters={"COXY": 10.0}),
                    lambda: halveron.run_many(deck, [{"COXY": 10.0}])):
        with pytest.raises(halveron.DeckError) as raised:
            attempt()
        assert isinstance(raised.value, ValueError) and isinstance(raised.value, halveron.Error)
        errors = [f for f in raised.value.findings if f.severity == "error"]
        assert len(errors) == 32
        first = errors[0]
        assert (first.file, first.line, first.column) == (str(example_dir / "cobb_river.ovl"), 2, 13)
        assert "straddles columns 6-15" in first.message
        assert str(raised.value).startswith("the check of the inputs found 32 errors: nothing was run\n")


def test_checker_warnings_are_given_once_per_run(example_dir):
    (example_dir / "cobb_river.ovl").unlink()
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")
    assert deck.measured_data_file == str(example_dir / "cobb_river.ovl")
    with pytest.warns(halveron.CheckWarning, match="cobb_river.ovl does not exist") as caught:
        assert deck.run(parameters={"COXY": 10.0}).ok
    assert len(caught) == 1
    assert [f.severity for f in deck.check()] == ["warning"]


def test_the_gate_follows_edits_of_the_deck_and_changes_of_its_measured_data(example_dir):
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")
    assert deck.run(parameters={"COXY": 10.0}).ok
    original = (example_dir / "cobb_river.ovl").read_text()
    shift_measured_data(example_dir)
    with pytest.raises(halveron.DeckError):
        deck.run(parameters={"COXY": 10.0})
    (example_dir / "cobb_river.ovl").write_text(original)
    assert deck.run(parameters={"COXY": 10.0}).ok
    # Every depth of the example comes from DEPTH F (D is 0): a zero there leaves none.
    rows = deck.data_lines(deck.find(kind="data_code", code="DEPTH F")[0])
    for row in rows:
        deck.set_value(row, "value", 0.0)
    with pytest.raises(halveron.DeckError) as raised:
        deck.run(parameters={"COXY": 10.0})
    assert "ZERO DEPTH IN JUNCTION" in raised.value.findings[0].message
