import os
import shutil
import sys
from pathlib import Path

import pytest

TOP = Path(__file__).resolve().parents[2]
EXAMPLES = TOP / "examples"

# The package as the release build lays it out, unless PYTHONPATH already names one.
try:
    import halveron  # noqa: F401
except ImportError:
    sys.path.insert(0, str(TOP / "build" / "release" / "python"))
    import halveron  # noqa: F401


@pytest.fixture(scope="session")
def binary():
    path = Path(os.environ.get("HALVERON_BINARY", Path(halveron.__file__).parents[2] / "halveron"))
    if not path.exists():
        pytest.skip(f"no command-line program at {path}")
    return path


@pytest.fixture
def example_dir(tmp_path):
    """A copy of the example deck and its measured data, for runs that write files."""
    for name in ("cobb_river.dat", "cobb_river.ovl"):
        shutil.copy(EXAMPLES / name, tmp_path / name)
    return tmp_path


@pytest.fixture(scope="session")
def deck():
    return halveron.Deck.read(EXAMPLES / "cobb_river.dat")
