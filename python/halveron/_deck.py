"""A deck in memory, its cards listed and edited in their own columns."""

from __future__ import annotations

import datetime
import errno
import os
from typing import Mapping, Sequence
import tempfile
import warnings
from collections import namedtuple

from . import _halveron
from ._errors import (ArgumentError, DeckError, Finding, count_argument, flag_argument, number_argument,
                      path_argument, text_argument)
from ._provenance import Provenance, deck_inputs, now
from ._result import Result
from ._runs import settings_of


Card = namedtuple("Card", "position kind line text group code parent count")
Card.__doc__ = """One line of the deck as the model reads it.

Attributes
----------
position : int
    0-based index in the deck (comments counted), what the editing methods take.
kind : str
    title, network, group, data_code, data_value, data_line, flow, load, fixed, sens, stop,
    halt, overlay, comment or unread (a line the model does not reach or cannot read).
line : int
    1-based line number.
text : str
    The line without its line end.
group : str
    The code of its group ("DATA", "FLOW", "CBOD", ...).
code : str
    Data code (data_code, data_value, data_line) or label (flow, load, fixed, sens cards).
parent : int
    data_line: position of its code card; group cards: of the group card; else -1.
count : int
    data_code: the number of data lines that follow it.
"""


class RoundedWarning(UserWarning):
    """A value did not fit its columns exactly; the deck holds the nearest one that does."""


class CheckWarning(UserWarning):
    """A warning of the deck checker on an input of a run with parameters."""


def _line(f):
    return f"{f.file}:{f.line}:{f.column}: {f.severity}: {f.message}"


def check_inputs(deck, stacklevel=3):
    """The gate of every run with parameters: raises DeckError on the checker's errors, and
    gives each warning as a CheckWarning the first time the deck and its measured data are
    checked as they stand (a deck edited, or a measured-data file changed, is checked anew)."""
    error, raw, fresh = deck._handle.check_inputs()
    findings = [Finding(*f) for f in raw]
    if error:
        raise DeckError(error + ": nothing was run", findings)
    errors = [f for f in findings if f.severity == "error"]
    if errors:
        count = f"{len(errors)} error" + ("" if len(errors) == 1 else "s")
        lines = "\n".join(_line(f) for f in findings)
        raise DeckError(f"the check of the inputs found {count}: nothing was run\n{lines}", findings)
    if fresh:  # once per deck and measured-data file as they stand, not at every run
        for f in findings:
            warnings.warn(_line(f), CheckWarning, stacklevel)
    return findings


class Deck:
    """An input deck held in memory.

    Make one with `Deck.read` or `Deck.from_text`. The text is kept byte for byte; Python
    sees each byte as one character (Latin-1). Runs share the text as it is when they start;
    editing the cards (`set_value`, `scale_load`, `apply_change`, `add_comment`) changes only
    the columns of the field edited and gives later runs the new text.

    Fields are named: downstream_mile, upstream_mile, fall_line_mile, sections (network
    card); number (data code card count, or the value of C-REAER and MINI-KL); sequence,
    mile, value, second_value (data lines); mile, inflow, outflow (flow cards); mile, flow,
    concentration (wasteload cards); fixed_concentration (FIXE cards).

    Examples
    --------
    >>> deck = halveron.Deck.read("examples/cobb_river.dat")
    >>> deck.run({"COXY": 20.0}).ok
    True
    """

    __slots__ = ("_handle",)

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def read(cls, path: str | os.PathLike) -> Deck:
        """The deck in the file at `path`.

        Parameters
        ----------
        path : str or os.PathLike
            The deck file.

        Returns
        -------
        Deck

        Raises
        ------
        FileNotFoundError
            No file at `path`, or a folder there (`halveron.MissingFileError`).
        halveron.DeckError
            Its first lines are not a title and a network card (the program's message, and
            the checker's findings).

        Examples
        --------
        >>> halveron.Deck.read("examples/cobb_river.dat").path
        'examples/cobb_river.dat'
        """
        return cls(_halveron.Deck.read(path_argument(path, "path")))

    @classmethod
    def from_text(cls, text: str | bytes, path: str | os.PathLike = "") -> Deck:
        """A deck given as text.

        Parameters
        ----------
        text : str or bytes
            The deck's lines; a str holds characters up to U+00FF only.
        path : str or os.PathLike, optional
            What the report header names, and where a relative measured-data file is looked for.

        Returns
        -------
        Deck

        Raises
        ------
        halveron.DeckError
            The text is not a deck.
        TypeError
            `text` is neither str nor bytes.

        Examples
        --------
        >>> deck = halveron.Deck.from_text(open("examples/cobb_river.dat").read())
        """
        return cls(_halveron.Deck.from_text(text, path_argument(path, "path")))

    @property
    def text(self) -> str:
        """The deck's text, as the model reads it."""
        return self._handle.text

    @property
    def path(self) -> str:
        """The file the deck was read from ('' for a text)."""
        return self._handle.path

    def run(self, parameters: Mapping[str, float] | None = None, report: bool = False, summary: bool = True,
            stamp: datetime.datetime | None = None, **switches: bool) -> Result:
        """One run of the deck.

        Parameters
        ----------
        parameters : mapping of str to float, optional
            Sensitivity codes and their changes, any number at once, as the parameter file
            gives them: per cent (``{"COXY": 20.0}`` raises the CBOD decay rates by 20 %),
            degrees added for TEMP (`halveron.sensitivity_codes()` lists them).
        report : bool
            Keep the report text (`Result.report`).
        summary : bool
            With `report`, the summary table at its end.
        stamp : datetime.datetime, optional
            The run time the report header shows (default: now), for reports that compare equal.
        **switches : bool
            The report sections by their INI keys: listflag, rptiflag, rptlflag, rptfflag
            (True by default) and deciflag (decimal tables; False).

        Returns
        -------
        Result
            With `ok` False and the model's messages when the run ends in errors.

        Raises
        ------
        halveron.DeckError
            With parameters, the run is an analysis: the deck checker sees the deck and its
            measured data first and raises on its errors (its warnings come as `CheckWarning`).
        ValueError
            An unknown code, or a change the quantity cannot take (a rate, width or depth at
            -100 % or below, a load below -100 %), named with its bound; nothing is run.
        TypeError
            A value that is not a number, an unknown switch, or a switch that is not True or
            False, named.

        Examples
        --------
        >>> result = deck.run({"COXY": 20.0, "TEMP": -1.5}, report=True, deciflag=True)
        >>> result.minimum_do.value < 5.0
        True
        """
        settings = settings_of(summary, stamp, switches)
        report = flag_argument(report, "report")
        if parameters:
            check_inputs(self)
        started = now()
        record = self._handle.run(parameters, report, settings)
        provenance = Provenance("Deck.run", deck_inputs(self), 1, settings, started, now())
        return Result(record, parameters if parameters is not None and hasattr(parameters, "items") else None,
                      provenance)

    def check(self) -> list[Finding]:
        """The deck checker's findings on the deck as it stands and its measured-data file.

        Returns
        -------
        list of Finding
            Errors and warnings, what `run(parameters=...)` and `run_many` stop on.

        Raises
        ------
        halveron.DeckError
            The measured-data file cannot be read at all.

        Examples
        --------
        >>> [f.severity for f in deck.check()]
        []
        """
        error, raw, _ = self._handle.check_inputs()
        if error:
            raise DeckError(error, [Finding(*f) for f in raw])
        return [Finding(*f) for f in raw]

    @property
    def measured_data_file(self) -> str:
        """The measured-data file the deck names after its HALT card: in the deck's folder
        when relative, '' when it names none (or names a relative one and has no file)."""
        return self._handle.measured_data_path

    def copy(self) -> Deck:
        """A deck of the same text, edited apart from this one.

        Examples
        --------
        >>> edited = deck.copy(); edited.add_comment("more load")
        """
        return Deck(self._handle.copy())

    # Cards ---------------------------------------------------------------------------------

    def cards(self) -> list[Card]:
        """Every line of the deck as a `Card`, in order.

        Examples
        --------
        >>> deck.cards()[0].kind
        'title'
        """
        return [Card(*c) for c in self._handle.cards()]

    def cards_table(self) -> pandas.DataFrame:
        """The cards as a DataFrame indexed by position, a column per `Card` field.

        Examples
        --------
        >>> deck.cards_table()["kind"].value_counts()["load"] > 0
        True
        """
        import pandas as pd

        return pd.DataFrame(self._handle.cards(), columns=Card._fields).set_index("position")

    def card(self, position: int) -> Card:
        """The card at `position` (0-based, comments counted).

        Raises
        ------
        ValueError
            No card at that position.

        Examples
        --------
        >>> deck.card(1).kind
        'network'
        """
        position = count_argument(position, "position")
        cards = self._handle.cards()
        if not 0 <= position < len(cards):
            raise ArgumentError(f"no card at position {position} (the deck has {len(cards)})")
        return Card(*cards[position])

    @property
    def problem(self) -> tuple[int, str] | None:
        """(line, text) of what stops the model reading the deck before HALT, or None."""
        line, text = self._handle.problem()
        return (line, text) if text else None

    def find(self, kind: str | None = None, group: str | None = None, code: str | None = None) -> list[int]:
        """Positions of the cards that match every filter given, in deck order.

        Parameters
        ----------
        kind : str, optional
            A card kind (see `Card`).
        group : str, optional
            Every card of the groups with that code, group cards included.
        code : str, optional
            Data code cards by code or other name: "WIDTH" finds WIDTH C and B3.

        Raises
        ------
        ValueError
            An unknown kind.

        Examples
        --------
        >>> deck.find(kind="data_code", code="DEPTH F")
        [...]
        """
        found = None
        for value, search in ((kind, self._handle.of_kind), (group, self._handle.in_group),
                              (code, self._handle.with_code)):
            if value is not None:
                hits = set(search(text_argument(value, "kind, group and code")))
                found = hits if found is None else found & hits
        if found is None:
            return list(range(len(self._handle.cards())))
        return sorted(found)

    def data_lines(self, position: int) -> list[int]:
        """Positions of the data lines of the code card at `position`."""
        return self._handle.data_lines(count_argument(position, "position"))

    def loads(self, label: str, groups: str | Sequence[str] | None = None) -> list[int]:
        """Positions of the wasteload cards named `label`.

        Parameters
        ----------
        label : str
            Columns 1-10 of the card, exactly, or "LABEL@MILE".
        groups : str or sequence of str, optional
            Constituent group codes ("CBOD", ...); default every group.

        Raises
        ------
        ValueError
            No such load.

        Examples
        --------
        >>> deck.loads("LOAD@21", groups="CBOD")
        [...]
        """
        return self._handle.find_load(text_argument(label, "label"), _groups(groups))

    def value(self, position: int, field: str) -> float:
        """The number in a field of the card at `position` (field names: see `Deck`).

        Raises
        ------
        ValueError
            An unknown field, or one the card does not have or that does not read.
        """
        return self._handle.value(count_argument(position, "position"), text_argument(field, "field"))

    def set_value(self, position: int, field: str, value: float) -> float:
        """Writes `value` into the field's columns.

        The shortest form that reads back to the same 32-bit value is written (the field's
        own decimals where exact).

        Returns
        -------
        float
            The value the field now holds, with a `RoundedWarning` when the columns could not
            hold `value` exactly.

        Raises
        ------
        ValueError
            An unknown field, a count (which would change what the lines mean), or a value
            that does not fit.

        Examples
        --------
        >>> row = deck.data_lines(deck.find(kind="data_code", code="DEPTH F")[0])[0]
        >>> deck.copy().set_value(row, "value", 2.5)
        2.5
        """
        written, rounded = self._handle.set_value(count_argument(position, "position"), text_argument(field, "field"),
                                                  number_argument(value, "value"))
        if rounded:
            warnings.warn(f"{field} of card {position}: {value!r} written as {written!r}", RoundedWarning, 2)
        return written

    def scale_load(self, label: str, factor: float, groups: str | Sequence[str] | None = None) -> list[int]:
        """Multiplies the concentration of the wasteload cards named `label` (see `loads`).

        Returns
        -------
        list of int
            The positions changed (a `RoundedWarning` for those rounded to fit).

        Examples
        --------
        >>> deck.copy().scale_load("LOAD@21", 1.5, groups=["CBOD"])
        [...]
        """
        changed = self._handle.scale_loads(text_argument(label, "label"), number_argument(factor, "factor"),
                                           _groups(groups))
        rounded = [p for p, _, r in changed if r]
        if rounded:
            warnings.warn(f"{label}: concentrations rounded to fit their columns at {rounded}", RoundedWarning, 2)
        return [p for p, _, _ in changed]

    def apply_change(self, code: str, value: float) -> str:
        """Writes a sensitivity change into the cards it acts on, as a run with
        ``parameters={code: value}`` would apply it (COXY +30 multiplies the CDECAY values by
        1.3, TEMP +2 adds two degrees).

        Returns
        -------
        str
            What was done, in words.

        Raises
        ------
        ValueError
            An unknown code, a deck without such cards, or values the deck computes
            (reaeration by an equation).

        Examples
        --------
        >>> deck.copy().apply_change("COXY", 30.0)
        '...'
        """
        _, rounded, message = self._handle.apply_change(text_argument(code, "code"), number_argument(value, "value"))
        if rounded:
            warnings.warn(message, RoundedWarning, 2)
        return message

    def add_comment(self, text: str) -> None:
        """A comment line at the top of the deck ('!' added when missing)."""
        self._handle.add_comment(text)

    def write(self, path: str | os.PathLike) -> None:
        """Writes the deck's text to a new file at `path`.

        Raises
        ------
        FileExistsError
            A file is there already: never written over, so neither is the deck it was read from.

        Examples
        --------
        >>> deck.write("/tmp/cobb_copy.dat")  # doctest: +SKIP
        """
        path = path_argument(path, "path")
        data = self.text.encode("latin-1")
        fd, scratch = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(path)), prefix=".halveron-")
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            try:
                os.link(scratch, path)  # the complete file appears at once, or not at all
            except OSError as e:
                if e.errno == errno.EEXIST:
                    raise FileExistsError(errno.EEXIST, "will not write over an existing file", path) from None
                with open(path, "xb") as f:  # a file system without hard links
                    f.write(data)
        finally:
            os.unlink(scratch)

    def __reduce__(self):
        return (_deck_of, (self._handle.text, self._handle.path))

    def __repr__(self):
        title = self.text.split("\n", 1)[0].rstrip()
        return f"Deck({self.path or '<text>'!r}, title={title!r})"


def _deck_of(text, path):
    return Deck.from_text(text, path)


def _groups(groups):
    if groups is None:
        return []
    if isinstance(groups, str):
        return [groups]
    return [text_argument(g, "groups") for g in groups]
