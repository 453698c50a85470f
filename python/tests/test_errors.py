"""Problems of the caller's making raise halveron.Error with the program's own message."""

import math
import re

import pytest

import halveron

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
    with pytest.raises(halveron.Error, match=message):
        halveron.Deck.read(tmp_path / name)
    with pytest.raises(halveron.Error, match=message):
        halveron.Deck.from_text(text)


def test_a_deck_that_does_not_exist(tmp_path):
    for path in (tmp_path / "missing.dat", tmp_path):
        with pytest.raises(halveron.Error, match=f"{path} DOES NOT EXIST"):
            halveron.Deck.read(path)


BAD_PARAMETERS = [
    ({"COXX": 20.0}, "unknown parameter code 'COXX'"),
    ({"coxy": 20.0}, "unknown parameter code 'coxy'"),
    ({"COXY": "20"}, "the value of COXY is not a number"),
    ({"COXY": None}, "the value of COXY is not a number"),
    ({"TEMP": math.nan}, "the value of TEMP is not a number"),
    ({"TEMP": math.inf}, "the value of TEMP is not a number"),
    ({"TEMP": 1e39}, "the value of TEMP is not a number"),
    ({7: 1.0}, "a parameter code must be text"),
    ([("COXY", 1.0)], "parameters must be a mapping"),
]


@pytest.mark.parametrize("parameters, message", BAD_PARAMETERS)
def test_bad_parameters(deck, parameters, message):
    with pytest.raises(halveron.Error, match=message):
        deck.run(parameters)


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


def test_bad_report_settings_and_text(deck):
    with pytest.raises(halveron.Error, match="unknown report setting 'listlfag'"):
        deck.run(listlfag=False)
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
