"""A run through Python gives the very profiles the command line writes to its plot files."""

import re
import subprocess

import numpy as np

import halveron


def fortran_records(path):
    """The payloads of a sequential unformatted file: 4-byte length, bytes, 4-byte length."""
    data = path.read_bytes()
    records, pos = [], 0
    while pos < len(data):
        size = int(np.frombuffer(data, "<i4", 1, pos)[0])
        records.append(data[pos + 4 : pos + 4 + size])
        assert np.frombuffer(data, "<i4", 1, pos + 4 + size)[0] == size
        pos += size + 8
    return records


def test_base_and_sensitivity_runs_match_the_plot_files_bit_for_bit(binary, example_dir):
    changes = [("COXY", 20.0), ("TEMP", -1.5), ("SEDI", -50.0), ("NONPFLOW", 35.5)]
    (example_dir / "cobb_river.sen").write_text("".join(f"{c:<8} {v:8.1f}\n" for c, v in changes))
    subprocess.run(
        [binary, "run", example_dir / "cobb_river.dat", "--set", "sensflag=T", "--set", "plotflag=T"],
        check=True, capture_output=True,
    )
    deck = halveron.Deck.read(example_dir / "cobb_river.dat")

    base = fortran_records(example_dir / "cobb_river.pb1")
    points = int(np.frombuffer(base[0], "<i4", 1)[0])
    expected = np.vstack([np.frombuffer(base[0], "<f4", points, 4)] + [np.frombuffer(r, "<f4") for r in base[1:]])
    got = deck.run().records
    assert got.shape == (41, points)
    assert got.tobytes() == expected.astype("<f4").tobytes()

    sens = fortran_records(example_dir / "cobb_river.ps1")
    assert np.frombuffer(sens[0], "<i4")[0] == len(changes)
    for k, (code, value) in enumerate(changes):
        header = sens[1 + 41 * k]
        assert np.frombuffer(header, "<f4", 1, 4)[0] == np.float32(value)
        expected = np.vstack([np.frombuffer(r, "<f4") for r in sens[2 + 41 * k : 42 + 41 * k]])
        got = deck.run({code: value}).records[1:]
        assert got.tobytes() == expected.astype("<f4").tobytes(), code


def test_the_version_is_the_programs(binary):
    printed = subprocess.run([binary, "--version"], capture_output=True, text=True, check=True).stdout.strip()
    assert printed.endswith(" " + halveron.__version__)
    assert re.fullmatch(r"\d+(\.\d+)+", halveron.__version__)
