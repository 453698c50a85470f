"""Problems of the caller's making raise halveron.Error with the program's own message."""

import math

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
