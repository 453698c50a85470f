"""Runs of one deck, or of one network of reaches, spread over a Dask cluster.

>>> from dask.distributed import Client, LocalCluster
>>> import halveron, halveron.dask
>>> client = Client(LocalCluster(n_workers=4, threads_per_worker=1))
>>> results = halveron.dask.run_many(client, deck, parameter_sets)
"""

import math

from ._runs import parameter_list, settings_of


def _run_batch(deck, sets, report, settings, keep=(True, True, [])):
    # One thread per task: the worker runs as many tasks at once as it has threads. The
    # results go back as the engine's records, trimmed to `keep` before they are pickled.
    from . import _halveron
    from ._network import Network

    if isinstance(deck, Network):
        return deck._handle.run_many(sets, 1, report, settings, keep)
    return _halveron.run_many(deck._handle, sets, 1, report, settings, keep)


def _worker_threads(client):
    threads = sum(client.nthreads().values())
    return max(1, threads)


def run_many(client: "distributed.Client", deck: "Deck | Network | str | os.PathLike",
             parameter_sets: "Sequence[Mapping[str, float]] | pandas.DataFrame", batch: "int | None" = None,
             report: bool = False, summary: bool = True, stamp: "datetime.datetime | None" = None,
             keep: "str | int | Sequence[str | int]" = "all", **switches: bool) -> "list[Result] | list[NetworkResult]":
    """`halveron.run_many` over the workers of a `dask.distributed.Client`; results in input order.

    Parameters
    ----------
    client : dask.distributed.Client
        The cluster to run on; the package must be importable on every worker.
    deck, parameter_sets, report, summary, stamp, keep, **switches
        As for `halveron.run_many`. `keep` trims each result on the worker, before it is
        sent back: ``keep="minimum_do"`` sends a few bytes per run instead of every profile.
    batch : int, optional
        Runs per task; default about four tasks per worker thread, so that a slow worker
        does not hold up the end.

    Returns
    -------
    list of Result (NetworkResult for a network)
        In the order of `parameter_sets`.

    Raises
    ------
    ValueError, TypeError, halveron.DeckError
        As `halveron.run_many` raises them, before anything is sent.

    Notes
    -----
    The deck is sent once to every worker (scattered with broadcast, under a key of its own
    for each call); a run that fails gives a Result with `ok` False.

    Examples
    --------
    >>> from dask.distributed import Client, LocalCluster            # doctest: +SKIP
    >>> client = Client(LocalCluster(n_workers=4, threads_per_worker=1))  # doctest: +SKIP
    >>> results = halveron.dask.run_many(client, "examples/cobb_river.dat",
    ...                                  [{"COXY": p} for p in range(-20, 21)],
    ...                                  keep="minimum_do")          # doctest: +SKIP
    """
    from ._errors import ArgumentError, Error
    from ._network import Network, NetworkResult
    from ._provenance import Provenance, deck_inputs, network_inputs, now
    from ._result import Result
    from ._runs import deck_argument, keep_spec
    from ._errors import flag_argument

    deck = deck_argument(deck)
    spec, report = keep_spec(keep, flag_argument(report, "report"))
    sets = parameter_list(parameter_sets)
    if not sets:
        return []
    if isinstance(deck, Network):
        # Read and checked when made; every code or CODE@REACH checked here before anything is sent.
        for i, s in enumerate(sets):
            try:
                _check_network_set(deck, s)
            except Error as e:
                raise type(e)(f"parameter set {i}: {e}") from None
    else:
        _check_sets(sets)
        from ._deck import check_inputs

        check_inputs(deck)
    from ._errors import count_argument

    if batch is None:
        batch = max(1, math.ceil(len(sets) / (4 * _worker_threads(client))))
    elif count_argument(batch, "batch") < 1:
        raise ArgumentError("batch must be at least 1")
    batch = int(batch)
    settings = settings_of(summary, stamp, switches)
    started = now()
    shared = client.scatter(deck, broadcast=True, hash=False)
    futures = [
        client.submit(_run_batch, shared, sets[i : i + batch], report, settings, spec, pure=False)
        for i in range(0, len(sets), batch)
    ]
    # Each batch's results are fetched as soon as it finishes, while the others still run.
    from distributed import as_completed

    position = {future.key: k for k, future in enumerate(futures)}
    parts = [None] * len(futures)
    for future, part in as_completed(futures, with_results=True):
        parts[position[future.key]] = part
        future.release()
    records = [record for part in parts for record in part]
    if isinstance(deck, Network):
        provenance = Provenance("halveron.dask.run_many", network_inputs(deck), len(sets), settings, started, now())
        return [NetworkResult(deck, r, s, provenance) for r, s in zip(records, sets)]
    provenance = Provenance("halveron.dask.run_many", deck_inputs(deck), len(sets), settings, started, now())
    return [Result(r, s, provenance) for r, s in zip(records, sets)]


def _check_network_set(network, parameters):
    """The codes and reach names of one set, checked as a run would check them."""
    from . import _halveron

    for code, value in dict(parameters).items():
        plain, _, reach = str(code).partition("@")
        _halveron._check_parameters({plain: value})
        if reach and reach not in network.reaches:
            raise _halveron.ArgumentError(f"the network has no reach named {reach} (in {code})")


def _check_sets(sets):
    """Every set checked here as the workers would, so a typo raises before anything is sent."""
    from . import _halveron

    for i, s in enumerate(sets):
        try:
            _halveron._check_parameters(s)
        except _halveron.Error as e:
            raise type(e)(f"parameter set {i}: {e}") from None
