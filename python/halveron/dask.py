"""Runs of one deck, or of one network of reaches, spread over a Dask cluster.

>>> from dask.distributed import Client, LocalCluster
>>> import halveron, halveron.dask
>>> client = Client(LocalCluster(n_workers=4, threads_per_worker=1))
>>> results = halveron.dask.run_many(client, deck, parameter_sets)
"""

import math

from ._runs import parameter_list, settings_of


def _run_batch(deck, sets, report, settings):
    # One thread per task: the worker runs as many tasks at once as it has threads.
    from . import _halveron
    from ._network import Network, NetworkResult
    from ._result import Result

    if isinstance(deck, Network):
        return [NetworkResult(deck, r) for r in deck._handle.run_many(sets, 1, report, settings)]
    return [Result(r) for r in _halveron.run_many(deck._handle, sets, 1, report, settings)]


def _worker_threads(client):
    threads = sum(client.nthreads().values())
    return max(1, threads)


def run_many(client, deck, parameter_sets, batch=None, report=False, summary=True, stamp=None, **switches):
    """`halveron.run_many` over the workers of a `dask.distributed.Client`; results in input order.

    `report`, `summary`, `stamp` and the switches are those of `Deck.run`. The deck is sent
    once to every worker (scattered with broadcast, under a key of its own for each call);
    the parameter sets go out in tasks of `batch` runs each (default: about four tasks per
    worker thread, so that a slow worker does not hold up the end). The package must be
    importable on every worker.
    Raises `halveron.Error` for a set with an unknown code or a value that is not a number,
    before anything is sent; a run that fails gives a Result with `ok` False.
    """
    from ._halveron import Error

    from ._network import Network

    sets = parameter_list(parameter_sets)
    if not sets:
        return []
    if isinstance(deck, Network):
        # Read and checked when made; every code or CODE@REACH checked here before anything is sent.
        for i, s in enumerate(sets):
            try:
                _check_network_set(deck, s)
            except Error as e:
                raise Error(f"parameter set {i}: {e}") from None
    else:
        _check_sets(sets)
        from ._deck import check_inputs

        check_inputs(deck)
    if batch is None:
        batch = max(1, math.ceil(len(sets) / (4 * _worker_threads(client))))
    if int(batch) < 1:
        raise Error("batch must be at least 1")
    batch = int(batch)
    settings = settings_of(summary, stamp, switches)
    shared = client.scatter(deck, broadcast=True, hash=False)
    futures = [
        client.submit(_run_batch, shared, sets[i : i + batch], report, settings, pure=False)
        for i in range(0, len(sets), batch)
    ]
    # Each batch's results are fetched as soon as it finishes, while the others still run.
    from distributed import as_completed

    position = {future.key: k for k, future in enumerate(futures)}
    parts = [None] * len(futures)
    for future, part in as_completed(futures, with_results=True):
        parts[position[future.key]] = part
        future.release()
    return [result for part in parts for result in part]


def _check_network_set(network, parameters):
    """The codes and reach names of one set, checked as a run would check them."""
    from . import _halveron

    for code, value in dict(parameters).items():
        plain, _, reach = str(code).partition("@")
        _halveron._check_parameters({plain: value})
        if reach and reach not in network.reaches:
            raise _halveron.Error(f"the network has no reach named {reach} (in {code})")


def _check_sets(sets):
    """Every set checked here as the workers would, so a typo raises before anything is sent."""
    from . import _halveron

    for i, s in enumerate(sets):
        try:
            _halveron._check_parameters(s)
        except _halveron.Error as e:
            raise _halveron.Error(f"parameter set {i}: {e}") from None
