"""The tour in docs/python.md runs as written, its blocks in order, from the top of the clone."""

import re

import pytest

from conftest import TOP


def test_the_python_tour_runs(monkeypatch, capsys):
    pytest.importorskip("dask.distributed")
    pytest.importorskip("xarray")
    text = (TOP / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 6
    monkeypatch.chdir(TOP)
    namespace = {"__name__": "__tour__"}
    for k, block in enumerate(blocks):
        exec(compile(block, f"docs/python.md block {k + 1}", "exec"), namespace)
    printed = capsys.readouterr().out
    assert "deciflag takes True or False, not 'yes'" in printed
    assert "unknown parameter code 'COXX'" in printed
