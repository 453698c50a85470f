"""Cards listed, found and edited in their own columns; the runs see the edited deck."""

import math

import numpy as np
import pytest

import halveron

CONCENTRATION = range(30, 40)  # columns 31-40 of a wasteload card


def changed_columns(before, after):
    a, b = before.splitlines(), after.splitlines()
    assert len(a) == len(b)
    return {(k, i) for k, (x, y) in enumerate(zip(a, b)) for i in range(max(len(x), len(y)))
            if x[i:i + 1] != y[i:i + 1]}


def test_scaling_a_load_changes_only_its_concentration_columns_and_the_runs(deck):
    edited = deck.copy()
    [card] = edited.loads("LOAD@21", groups=["CBOD"])
    before = edited.value(card, "concentration")
    assert edited.scale_load("LOAD@21", 1.5, groups="CBOD") == [card]
    assert edited.value(card, "concentration") == pytest.approx(1.5 * before)
    changes = changed_columns(deck.text, edited.text)
    assert changes and {line for line, _ in changes} == {edited.card(card).line - 1}
    assert {col for _, col in changes} <= set(CONCENTRATION)
    assert deck.text != edited.text and deck.loads("LOAD@21", ["CBOD"]) == [card]

    # The edited deck runs as its text would; CBOD rises below the Ashford outfall (mile 21),
    # and above it only by what dispersion carries upstream.
    got = edited.run().profiles
    same_text = halveron.Deck.from_text(edited.text).run().profiles
    base = deck.run().profiles
    assert got.equals(same_text)
    rise = got["carbonaceous_bodu"] - base["carbonaceous_bodu"]
    below = base["mile"] <= 21.0
    assert (rise[below] > 0).all()
    assert rise[~below].abs().max() < 0.01 * rise.max()
    assert (got["dissolved_oxygen"][below] <= base["dissolved_oxygen"][below]).all()


def test_cards_are_found_by_kind_group_and_code(deck):
    cards = deck.cards()
    assert len(cards) == deck.text.count("\n")
    assert cards[0].kind == "title" and cards[1].kind == "network"
    groups = [cards[p].group for p in deck.find(kind="group")]
    assert groups[:2] == ["DATA", "FLOW"] and "CBOD" in groups
    cbod_loads = deck.find(kind="load", group="CBOD")
    assert cbod_loads and all(cards[p].group == "CBOD" and cards[p].kind == "load" for p in cbod_loads)
    [width] = deck.find(code="WIDTH C")
    assert [cards[p].parent for p in deck.data_lines(width)] == [width] * cards[width].count
    assert deck.cards_table().loc[width, "code"] == "WIDTH C"
    assert deck.problem is None


def test_set_value_keeps_decimals_rounds_with_a_warning_and_feeds_the_runs(deck):
    edited = deck.copy()
    [temp] = edited.find(code="TEMP")
    line = edited.data_lines(temp)[0]
    assert edited.set_value(line, "value", 24.5) == 24.5
    assert edited.value(line, "value") == 24.5
    with pytest.warns(halveron.RoundedWarning):
        written = edited.set_value(line, "value", 1.2345678e-7)
    assert written == edited.value(line, "value") and written != np.float32(1.2345678e-7)
    assert written == pytest.approx(1.2345678e-7, rel=1e-4)
    assert len(edited.card(line).text) == len(deck.card(line).text)
    assert not edited.run().profiles.equals(deck.run().profiles)


def test_apply_change_and_comments(deck):
    edited = deck.copy()
    message = edited.apply_change("SEDI", 50.0)
    assert message.startswith("SEDI: ")
    [sedi] = edited.find(code="SEDI")
    for p in edited.data_lines(sedi):
        assert edited.value(p, "value") == pytest.approx(1.5 * deck.value(p, "value"), rel=1e-6)
    edited.add_comment("scaled for a test")
    assert edited.text.splitlines()[0] == "!scaled for a test" or edited.text.startswith("! scaled")
    assert edited.run().ok


def test_write_makes_a_new_file_and_never_writes_over_one(deck, tmp_path):
    edited = deck.copy()
    edited.scale_load("LOAD@8", 2.0, "CBOD")
    target = tmp_path / "edited.dat"
    edited.write(target)
    assert target.read_bytes() == edited.text.encode("latin-1")
    assert halveron.Deck.read(target).text == edited.text
    with pytest.raises(FileExistsError):
        deck.write(target)
    assert target.read_bytes() == edited.text.encode("latin-1")
    assert [p.name for p in tmp_path.iterdir()] == ["edited.dat"]


EDIT_ERRORS = [
    (lambda d: d.loads("NOPE"), "no load card is labelled 'NOPE'"),
    (lambda d: d.scale_load("LOAD@99", 2.0, ["CBOD"]), "has no card at river mile 99"),
    (lambda d: d.value(0, "mile"), "has no mile"),
    (lambda d: d.value(1, "depth"), "unknown field 'depth'"),
    (lambda d: d.set_value(10_000, "mile", 1.0), "no card at position 10000"),
    (lambda d: d.set_value(-1, "mile", 1.0), "no card at position -1"),
    (lambda d: d.set_value(d.find(code="TEMP")[0], "number", 3), "is a count"),
    (lambda d: d.set_value(1, "sections", 2.5), "not a number that fits"),
    (lambda d: d.set_value(1, "sections", math.nan), "not a number that fits"),
    (lambda d: d.apply_change("COXX", 3.0), "unknown parameter code 'COXX'"),
    (lambda d: d.apply_change("REAER", 10.0), "computes its reaeration rates by an equation"),
    (lambda d: d.find(kind="cards"), "unknown card kind 'cards'"),
]


@pytest.mark.parametrize("edit, message", EDIT_ERRORS)
def test_refused_edits_raise_and_change_nothing(deck, edit, message):
    edited = deck.copy()
    with pytest.raises(halveron.Error, match=message):
        edit(edited)
    assert edited.text == deck.text


def test_a_byte_order_mark_is_no_part_of_the_deck(deck):
    marked = halveron.Deck.from_text(b"\xef\xbb\xbf" + deck.text.encode("latin-1"))
    assert marked.text == deck.text
    assert marked.cards()[0].kind == "title"
