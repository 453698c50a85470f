"""The measured-data file through the program's reader."""

import numpy as np
import pytest

import halveron

from conftest import EXAMPLES

KM = np.float32(1.609)


def test_the_example_file():
    data = halveron.measured_data.read(EXAMPLES / "cobb_river.ovl")
    assert list(data.stations["label"]) == [f"C0{k}" for k in range(1, 9)]
    assert data.stations["km"][1] == np.float32(28.0) * KM
    assert data.stations["mile"][1] == np.float32(28.0)
    assert (data.values["mile"] * KM == data.values["km"]).all()
    c05 = data.values[data.values["label"] == "C05"].set_index("quantity")
    assert list(c05.loc["dissolved_oxygen", ["min", "mean", "max"]]) == [np.float32(x) for x in (4.6, 5.0, 5.4)]
    assert c05.loc["temperature", "record"] == 1
    assert list(data.standards["value"]) == [5.0, 4.0]
    assert data.standards["km_lower"][0] == np.float32(12.0) * KM
    assert list(data.markers["label"]) == ["Ashford STP", "Paper mill", "Water intake", "Port Cobb STP"]
    assert list(data.segments["km"]) == [np.float32(12.0) * KM]


def test_a_file_that_does_not_read_raises_with_the_program_s_messages(tmp_path):
    (tmp_path / "short.ovl").write_text("STA     C01                28.00\n")
    with pytest.raises(halveron.DeckError, match="PREMATURE END OF FILE AT CARD   2"):
        halveron.measured_data.read(tmp_path / "short.ovl")
