"""A deck in memory."""

from . import _halveron
from ._result import Result
from ._runs import settings_of


class Deck:
    """An input deck held in memory, shared unchanged by any number of runs and threads.

    Make one with `Deck.read(path)` or `Deck.from_text(text)`. The text is kept byte for
    byte; Python sees each byte as one character (Latin-1).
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
        return cls(_halveron.Deck.read(str(path)))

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
        the summary table at its end unless `summary=False`. The report sections follow the
        preference switches, given by their INI keys: listflag, rptiflag, rptlflag, rptfflag
        (all True by default) and deciflag (decimal tables; False). `stamp`, a datetime, is
        the run time the report header shows (default: now), for reports that compare equal.
        """
        return Result(self._handle.run(parameters, report, settings_of(summary, stamp, switches)))

    def __reduce__(self):
        return (_deck_of, (self._handle.text, self._handle.path))

    def __repr__(self):
        title = self.text.split("\n", 1)[0].rstrip()
        return f"Deck({self.path or '<text>'!r}, title={title!r})"


def _deck_of(text, path):
    return Deck.from_text(text, path)
