"""A deck in memory, its cards listed and edited in their own columns."""

import errno
import os
import tempfile
import warnings
from collections import namedtuple

from . import _halveron
from ._errors import ArgumentError, DeckError, Finding, flag_argument, path_argument
from ._provenance import Provenance, deck_inputs, now
from ._result import Result
from ._runs import settings_of


Card = namedtuple("Card", "position kind line text group code parent count")
Card.__doc__ = """One line of the deck as the model reads it.

position  0-based index in the deck (comments counted), what the editing methods take
kind      title, network, group, data_code, data_value, data_line, flow, load, fixed, sens,
          stop, halt, overlay, comment or unread (a line the model does not reach or cannot read)
line      1-based line number
text      the line without its line end
group     the code of its group ("DATA", "FLOW", "CBOD", ...)
code      data code (data_code, data_value, data_line) or label (flow, load, fixed, sens cards)
parent    data_line: position of its code card; group cards: of the group card; else -1
count     data_code: the number of data lines that follow it"""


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

    Make one with `Deck.read(path)` or `Deck.from_text(text)`. The text is kept byte for
    byte; Python sees each byte as one character (Latin-1). Runs share the text as it is
    when they start; editing the cards (`set_value`, `scale_load`, `apply_change`,
    `add_comment`) changes only the columns of the field edited and gives later runs the
    new text. Fields are named: downstream_mile, upstream_mile, fall_line_mile, sections
    (network card); number (data code card count, or the value of C-REAER and MINI-KL);
    sequence, mile, value, second_value (data lines); mile, inflow, outflow (flow cards);
    mile, flow, concentration (wasteload cards); fixed_concentration (FIXE cards).
    """

    __slots__ = ("_handle",)

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def read(cls, path):
        """The deck in the file at `path`.

        Raises `halveron.Error` with the program's message when the file does not exist
        ("<path> DOES NOT EXIST") or its first lines are not a title and a network card.
        """
        return cls(_halveron.Deck.read(path_argument(path, "path")))

    @classmethod
    def from_text(cls, text, path=""):
        """A deck given as text (str or bytes); `path` is what the report header names."""
        return cls(_halveron.Deck.from_text(text, str(path)))

    @property
    def text(self):
        """The deck's text, as the model reads it."""
        return self._handle.text

    @property
    def path(self):
        """The file the deck was read from ('' for a text)."""
        return self._handle.path

    def run(self, parameters=None, report=False, summary=True, stamp=None, **switches):
        """One run of the deck; returns a `Result`.

        `parameters` maps sensitivity codes to changes, any number at once, as the parameter
        file gives them: per cent ({"COXY": 20.0} raises the CBOD decay rates by 20 %), and
        degrees added for TEMP. `report=True` keeps the report text (`Result.report`), with
        the summary table at its end unless `summary=False`. A run with parameters is an
        analysis: the deck checker sees the deck and its measured data first, raises
        `DeckError` (a ValueError) with the findings on an error, and gives its warnings as
        `CheckWarning`s; a run without parameters is the model's own, which reports its errors
        in the result. The report sections follow the
        preference switches, given by their INI keys: listflag, rptiflag, rptlflag, rptfflag
        (all True by default) and deciflag (decimal tables; False). `stamp`, a datetime, is
        the run time the report header shows (default: now), for reports that compare equal.
        A change that the quantity cannot take (a rate, width or depth at -100 % or below, a
        load below -100 %) raises `ValueError` naming the code and its bound; nothing is run.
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

    def check(self):
        """The deck checker's findings on the deck as it stands and the measured-data file it
        names (beside the deck's file), as a list of `Finding`; what `run(parameters=...)`
        and `run_many` stop on."""
        error, raw, _ = self._handle.check_inputs()
        if error:
            raise DeckError(error, [Finding(*f) for f in raw])
        return [Finding(*f) for f in raw]

    @property
    def measured_data_file(self):
        """The measured-data file the deck names after its HALT card: in the deck's folder
        when relative, '' when it names none (or names a relative one and has no file)."""
        return self._handle.measured_data_path

    def copy(self):
        """A deck of the same text, edited apart from this one."""
        return Deck(self._handle.copy())

    # Cards ---------------------------------------------------------------------------------

    def cards(self):
        """Every line of the deck as a `Card`, in order."""
        return [Card(*c) for c in self._handle.cards()]

    def cards_table(self):
        """The cards as a DataFrame indexed by position."""
        import pandas as pd

        return pd.DataFrame(self._handle.cards(), columns=Card._fields).set_index("position")

    def card(self, position):
        cards = self._handle.cards()
        if not 0 <= position < len(cards):
            raise ArgumentError(f"no card at position {position} (the deck has {len(cards)})")
        return Card(*cards[position])

    @property
    def problem(self):
        """(line, text) of what stops the model reading the deck before HALT, or None."""
        line, text = self._handle.problem()
        return (line, text) if text else None

    def find(self, kind=None, group=None, code=None):
        """Positions of the cards that match every filter given, in deck order: `kind` (see
        Card), `group` (every card of the groups with that code, group cards included) and
        `code` (data code cards by code or other name: "WIDTH" finds WIDTH C and B3)."""
        found = None
        for value, search in ((kind, self._handle.of_kind), (group, self._handle.in_group),
                              (code, self._handle.with_code)):
            if value is not None:
                hits = set(search(value))
                found = hits if found is None else found & hits
        if found is None:
            return list(range(len(self._handle.cards())))
        return sorted(found)

    def data_lines(self, position):
        """Positions of the data lines of the code card at `position`."""
        return self._handle.data_lines(position)

    def loads(self, label, groups=None):
        """Positions of the wasteload cards named `label` (columns 1-10, exactly, or
        "LABEL@MILE") in the given constituent groups (default: every group)."""
        return self._handle.find_load(label, _groups(groups))

    def value(self, position, field):
        """The number in a field of the card at `position`."""
        return self._handle.value(position, field)

    def set_value(self, position, field, value):
        """Writes `value` into the field's columns in the shortest form that reads back to the
        same 32-bit value (the field's own decimals where exact); returns the value the field
        now holds, with a RoundedWarning when the columns could not hold it exactly."""
        written, rounded = self._handle.set_value(position, field, float(value))
        if rounded:
            warnings.warn(f"{field} of card {position}: {value!r} written as {written!r}", RoundedWarning, 2)
        return written

    def scale_load(self, label, factor, groups=None):
        """Multiplies the concentration of the wasteload cards named `label` (see `loads`) in
        the given groups by `factor`; returns the positions changed."""
        changed = self._handle.scale_loads(label, float(factor), _groups(groups))
        rounded = [p for p, _, r in changed if r]
        if rounded:
            warnings.warn(f"{label}: concentrations rounded to fit their columns at {rounded}", RoundedWarning, 2)
        return [p for p, _, _ in changed]

    def apply_change(self, code, value):
        """Writes a sensitivity change into the cards it acts on, as a run with
        parameters={code: value} would apply it (COXY +30 multiplies the CDECAY values by 1.3,
        TEMP +2 adds two degrees); returns what was done, in words. Raises for an unknown code,
        a deck without such cards, or values the deck computes (reaeration by an equation)."""
        _, rounded, message = self._handle.apply_change(code, float(value))
        if rounded:
            warnings.warn(message, RoundedWarning, 2)
        return message

    def add_comment(self, text):
        """A comment line at the top of the deck ('!' added when missing)."""
        self._handle.add_comment(text)

    def write(self, path):
        """Writes the deck's text to a new file at `path`; never over a file that exists
        (FileExistsError), so neither over the deck it was read from."""
        path = os.fspath(path)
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
    return list(groups)
