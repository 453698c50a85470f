"""Where a result came from: the run record's fields for runs made from Python, and the replay
of a command line's run record."""

from __future__ import annotations

import copy
import datetime
import json
import os
import shutil
import subprocess
import sys
from collections import namedtuple
from typing import Any, Mapping, Optional

from . import _halveron
from ._errors import Error, input_file, path_argument


def _minute(t: datetime.datetime) -> str:
    return t.strftime("%Y-%m-%dT%H:%M")


def _second(t: datetime.datetime) -> str:
    return t.strftime("%Y-%m-%dT%H:%M:%S")


#: The report switches and their defaults, as `Deck.run` takes them.
SWITCH_DEFAULTS = {"listflag": True, "rptiflag": True, "rptlflag": True, "rptfflag": True, "deciflag": False,
                   "summary": True}


def _preferences(settings: Mapping[str, Any]) -> dict:
    """The report switches in force, as the INI file writes them (T or F)."""
    switches = dict(SWITCH_DEFAULTS, **{k: v for k, v in settings.items() if k != "stamp"})
    return {k: "T" if v else "F" for k, v in switches.items()}


class Provenance:
    """The record of one call that made runs, shared by its results and filled in only when
    first asked for (hashing the inputs costs nothing until then).

    `inputs` gives [(path, text or None)] when called: a deck held in memory is hashed as
    it was run.
    """

    __slots__ = ("_fields", "_record")

    def __init__(self, call: str, inputs, runs: Optional[int], settings: Mapping[str, Any],
                 started: datetime.datetime, ended: datetime.datetime, seeds=()):
        stamp = settings.get("stamp")
        clock = datetime.datetime(*stamp) if stamp else started
        self._fields = {
            "arguments": [str(a) for a in sys.argv],
            "folder": os.getcwd(),
            "clock": _minute(clock),
            "started": _second(started),
            "ended": _second(ended),
            "runs": runs,
            "seeds": [int(s) for s in seeds],
            "preferences": _preferences(settings),
            "inputs": inputs,
            "call": call,
        }
        self._record = None

    def record(self) -> dict:
        """The record as a dict (a new copy each time)."""
        if self._record is None:
            fields = dict(self._fields)
            call = fields.pop("call")
            fields["inputs"] = list(fields["inputs"]())
            record = json.loads(_halveron.provenance_text(fields))
            record["call"] = call
            self._record = record
        return copy.deepcopy(self._record)

    def __reduce__(self):
        # Sent to another process already filled in: its files may not be there.
        return (_filled, (self.record(),))


def _filled(record: dict) -> "Provenance":
    p = Provenance.__new__(Provenance)
    p._fields = None
    p._record = record
    return p


def deck_inputs(deck):
    """A deck's inputs, when asked for: its text as it was run (named by its path, '' for a
    text), and the measured-data file it names when there is one."""
    held = deck._handle.copy()  # shares the text; later edits of the deck are not seen

    def inputs():
        listed = [(held.path, held.text)]
        measured = held.measured_data_path
        if measured and os.path.isfile(measured):
            listed.append((measured, None))
        return listed

    return inputs


def network_inputs(network):
    """A network's file and the decks it names, as read from disk when asked for."""
    handle = network._handle
    return lambda: [(handle.path, None)] + [(path, None) for path in handle.deck_paths]


def now() -> datetime.datetime:
    return datetime.datetime.now().replace(microsecond=0)


def program() -> str:
    """The command-line program replays run: $HALVERON_PROGRAM, the one installed with the
    package, the one beside the package in a build folder, or `halveron` on PATH."""
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = [os.environ.get("HALVERON_PROGRAM", ""), os.path.join(here, "bin", "halveron"),
                  os.path.join(os.path.dirname(os.path.dirname(here)), "halveron"), shutil.which("halveron") or ""]
    for candidate in candidates:
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    raise Error("the command-line program halveron was not found (set HALVERON_PROGRAM to its path)")


Replay = namedtuple("Replay", "equal status folder differing output")
Replay.__doc__ = """What `halveron.replay` found.

Attributes
----------
equal : bool
    Every output of the record was made again byte for byte (the report's run stamp aside).
status : int
    The exit status `halveron replay` gives: 0 equal, 1 an input changed or an output differs.
folder : str
    Where the command was made again.
differing : list of str
    The outputs made again that differ from the record's.
output : str
    Everything the replay printed.
"""


def replay(path, folder=None) -> Replay:
    """Makes the command of a run record again, in a new folder, and compares its outputs.

    Runs ``halveron replay RECORD [--dir FOLDER]`` (see `program`): the inputs' SHA-256 are checked
    first, the command is run again with the reports stamped at the recorded time, and every
    output's SHA-256 is compared with the record's.

    Parameters
    ----------
    path : str or os.PathLike
        The run record (``NAME.run.json``) a command of the program wrote.
    folder : str or os.PathLike, optional
        The folder to replay in, new or empty; default a new temporary folder.

    Returns
    -------
    Replay
        ``equal`` True when every output is the same.

    Raises
    ------
    FileNotFoundError
        No file at `path`.
    halveron.Error
        The file is not a run record, or an input changed since the record was written
        (the message names each).

    Examples
    --------
    >>> outcome = halveron.replay("cobb_river.run.json")  # doctest: +SKIP
    >>> outcome.equal                                      # doctest: +SKIP
    True
    """
    record = os.path.abspath(input_file(path, "path"))
    where = "" if folder is None else os.path.abspath(path_argument(folder, "folder"))
    words = [program(), "replay", record] + (["--dir", where] if where else [])
    done = subprocess.run(words, capture_output=True, encoding="latin-1", stdin=subprocess.DEVNULL)
    status, out, err = done.returncode, done.stdout, done.stderr
    text = out + err
    if status == 2 or "input changed since the record" in err:
        raise Error(err.strip() or out.strip())
    marker = "halveron replay: replaying in "
    made_in = next((line[len(marker):] for line in out.splitlines() if line.startswith(marker)), where)
    differing = [line.split("differs: ", 1)[1].split(" (recorded ", 1)[0]
                 for line in err.splitlines() if "differs: " in line]
    return Replay(status == 0, status, made_in, differing, text)
