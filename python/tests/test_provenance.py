"""Where a result came from: the run record's fields on every result, and replays of the
command line's records."""

import hashlib
import subprocess

import pytest

import halveron


def test_a_result_records_the_deck_as_run_and_its_changes(example_dir):
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")
    on_disk = (example_dir / "cobb_river.dat").read_bytes()
    record = deck.run({"COXY": 20.0}).provenance
    assert record["format"] == "halveron-run-record-1"
    assert record["version"] == halveron._halveron.program_version
    assert record["parameters"] == {"COXY": 20.0} and record["runs"] == 1 and record["outputs"] == []
    assert record["preferences"]["deciflag"] == "F"
    first = record["inputs"][0]
    assert (first["path"], first["size"], first["sha256"]) == (
        str(example_dir / "cobb_river.dat"), len(on_disk), hashlib.sha256(on_disk).hexdigest())
    assert record["inputs"][1]["path"] == str(example_dir / "cobb_river.ovl")
    # An edit in memory is what ran: the record hashes the text run, not the file.
    deck.add_comment("edited")
    edited = deck.run().provenance["inputs"][0]
    assert edited["sha256"] == hashlib.sha256(deck.text.encode("latin-1")).hexdigest() != first["sha256"]


def test_the_runs_of_one_batch_share_one_record_but_not_their_parameters(deck):
    results = halveron.run_many(deck, [{"COXY": 1.0}, {"TEMP": 2.0}], keep="minimum_do", deciflag=True)
    a, b = (r.provenance for r in results)
    assert (a["parameters"], b["parameters"]) == ({"COXY": 1.0}, {"TEMP": 2.0})
    assert a["runs"] == 2 and a["call"] == "run_many" and a["preferences"]["deciflag"] == "T"
    a.pop("parameters"), b.pop("parameters")
    assert a == b
    a["runs"] = 99  # a copy: the results' own records are untouched
    assert results[0].provenance["runs"] == 2


def test_a_command_line_record_replays_equal_and_a_changed_input_is_named(binary, example_dir, tmp_path):
    subprocess.run([binary, "run", example_dir / "cobb_river.dat"], check=True, capture_output=True, cwd=example_dir)
    record = example_dir / "cobb_river.run.json"
    outcome = halveron.replay(record, tmp_path / "again")
    assert outcome.equal and outcome.status == 0 and outcome.differing == []
    assert outcome.folder == str(tmp_path / "again") and (tmp_path / "again" / "cobb_river.out").exists()
    with (example_dir / "cobb_river.dat").open("a") as f:
        f.write("\n")
    with pytest.raises(halveron.Error, match="input changed since the record: .*cobb_river.dat"):
        halveron.replay(record)
    with pytest.raises(halveron.Error, match="ovl: not a JSON text"):
        halveron.replay(example_dir / "cobb_river.ovl")
