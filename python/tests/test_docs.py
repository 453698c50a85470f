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


def test_every_public_name_says_what_it_is():
    import inspect

    import halveron
    import halveron.dask

    undocumented = []
    names = [n for n in halveron.__all__ if not inspect.ismodule(getattr(halveron, n))]
    public = [(n, getattr(halveron, n)) for n in names]
    public += [("dask.run_many", halveron.dask.run_many), ("measured_data.read", halveron.measured_data.read)]
    for name, obj in public:
        if getattr(obj, "__module__", "") == "halveron._analyses":
            continue  # the analyses' result objects document their fields in docs/*.md
        if not (obj.__doc__ or "").strip():
            undocumented.append(name)
        if inspect.isclass(obj) and not issubclass(obj, BaseException):
            for member, value in vars(obj).items():
                if not member.startswith("_") and not (getattr(value, "__doc__", None) or "").strip():
                    undocumented.append(f"{name}.{member}")
    assert undocumented == []
    assert "Parameters" in halveron.run_many.__doc__ and "Examples" in halveron.Deck.run.__doc__
