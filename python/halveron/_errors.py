"""The package's exceptions, and the checks of arguments that raise them.

Every exception the package raises on purpose derives from `halveron.Error`; those of a bad
argument are also the built-in exception a Python caller expects (ValueError, TypeError,
FileNotFoundError), so ``except ValueError`` catches them as it would elsewhere.
"""

from __future__ import annotations

import os
from collections import namedtuple
from typing import Any, Iterable, Sequence

from ._halveron import ArgumentError, ArgumentTypeError, Error, MissingFileError

__all__ = ["ArgumentError", "ArgumentTypeError", "DeckError", "Error", "Finding", "MissingFileError"]

Finding = namedtuple("Finding", "file line column severity message card")
Finding.__doc__ = """One finding of the deck checker, as `halveron check` prints it.

Attributes
----------
file : str
    The file it is in (the deck, its measured-data file, a network file).
line, column : int
    1-based line and first column.
severity : str
    ``"error"`` (the run would stop or misread the card), ``"warning"`` or ``"note"``.
message : str
    What is wrong and what the run does with it.
card : str
    The line as the file holds it.
"""


class DeckError(Error, ValueError):
    """A deck or another input file that does not read, or that the checker finds errors in.

    Nothing was run. It is a `ValueError` and a `halveron.Error`.

    Attributes
    ----------
    findings : list of Finding
        Every finding of the checker (errors and warnings); empty when the file could not be
        read far enough to be checked.

    Examples
    --------
    >>> try:
    ...     halveron.Deck.from_text("HALVERON\\n   abc\\n")
    ... except halveron.DeckError as e:
    ...     print(e.findings[0].line)
    2
    """

    def __init__(self, message: str, findings: Sequence[Finding] = ()):
        super().__init__(message)
        self.findings = list(findings)


def findings_of(raw: Iterable[tuple]) -> list[Finding]:
    """The extension's finding tuples as `Finding`s."""
    return [Finding(*f) for f in raw]


def path_argument(path: Any, argument: str = "path") -> str:
    """`path` (str or os.PathLike) as a str; TypeError naming `argument` for anything else."""
    try:
        return os.fspath(path)
    except TypeError:
        raise ArgumentTypeError(f"{argument} must be a path (str or os.PathLike), not {type(path).__name__}") from None


def input_file(path: Any, argument: str = "path") -> str:
    """The path of an input file that exists; MissingFileError (a FileNotFoundError) for a
    path where no file is, or where a folder is."""
    text = path_argument(path, argument)
    if os.path.isdir(text):
        raise MissingFileError(21, "a folder, not a file", text)
    if not os.path.exists(text):
        raise MissingFileError(2, "no such file", text)
    return text


def flag_argument(value: Any, argument: str) -> bool:
    """A switch: True or False (numpy's booleans, 0 and 1 too); TypeError naming it otherwise."""
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        return bool(value)
    if isinstance(value, int) and value in (0, 1):
        return bool(value)
    raise ArgumentTypeError(f"{argument} takes True or False, not {value!r}")


def count_argument(value: Any, argument: str, default: int = 0) -> int:
    """A whole number (None: `default`); TypeError naming the argument for anything else.
    Its range is checked where it is used."""
    if value is None:
        return default
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise ArgumentTypeError(f"{argument} must be a whole number, not {value!r}")
    return value.__index__()


def number_argument(value: Any, argument: str) -> float:
    """A real number; TypeError naming the argument for anything else (text included)."""
    if isinstance(value, (str, bytes, bool)) or not hasattr(value, "__float__"):
        raise ArgumentTypeError(f"{argument} must be a number, not {value!r}")
    return float(value)


def text_argument(value: Any, argument: str) -> str:
    """A str; TypeError naming the argument for anything else."""
    if not isinstance(value, str):
        raise ArgumentTypeError(f"{argument} must be text (str), not {value!r}")
    return value
