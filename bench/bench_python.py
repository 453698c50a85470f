#!/usr/bin/env python3
"""Throughput of the Python package on the generated 999-section deck, run by hand:

    PYTHONPATH=build/release/python /usr/bin/python3 bench/bench_python.py [--runs 10000] [--no-dask]

1. One thread: the cost per run of halveron.run_many against the engine's own run_many
   (called from C++ in the same process, results kept alike), in 15 interleaved chunks of
   100 runs, so that each ratio is taken under the same load; the median. Goal: at most 1.2.
2. All cores: run_many over --runs runs against one thread; scaling = speed-up / cores.
   Goal: at least 0.7. On a machine others share, the speed-up is capped by the cores the
   process actually gets, so the CPU time per run is printed too: CPU efficiency = CPU time
   per run on one thread / CPU time per run on all threads (the figure that shows what the
   threads cost each other), and the cores obtained = CPU time / wall time.
3. Dask: halveron.dask.run_many on a LocalCluster of one single-threaded worker process per
   core against run_many on the same cores. Goal: at least 0.5 of its throughput.
4. Lean results, keep=("minimum_do",): run_many on all cores against one thread, goal at
   least 0.8 of linear; and halveron.dask.run_many on the same cluster against it, goal at
   least 0.7 of its throughput.
No file is read or written by the runs. The machine may be shared: the figures are ratios
of measurements made side by side, and the medians of several.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

import halveron
from halveron import _halveron

TOP = Path(__file__).resolve().parents[1]


def core_count():
    """The cores this process may run on, as the engine counts them for jobs = 0."""
    return len(os.sched_getaffinity(0))


def generated_deck(build):
    tool = build / "bench" / "generated_deck"
    text = subprocess.run([tool], capture_output=True, check=True).stdout
    return halveron.Deck.from_text(text, "generated.dat")


def parameter_sets(count, seed=20261222):
    """Reproducible sets of three codes changed at once."""
    rng = np.random.default_rng(seed)
    coxy = rng.uniform(-30, 30, count)
    sedi = rng.uniform(-50, 50, count)
    temp = rng.uniform(-2, 2, count)
    return [{"COXY": float(a), "SEDI": float(b), "TEMP": float(c)} for a, b, c in zip(coxy, sedi, temp)]


def seconds(call):
    start = time.perf_counter()
    out = call()
    return time.perf_counter() - start, out


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def timed(call):
    """(wall seconds, CPU seconds of this process, result)"""
    cpu = cpu_seconds()
    wall, out = seconds(call)
    return wall, cpu_seconds() - cpu, out


def one_thread(deck, sets, chunk=100, rounds=15):
    ratios, per_run = [], []
    for k in range(rounds):
        part = sets[k * chunk : (k + 1) * chunk]
        engine = _halveron._engine_seconds(deck._handle, part, 1)
        python, results = seconds(lambda: halveron.run_many(deck, part, jobs=1))
        assert all(r.ok for r in results)
        ratios.append(python / engine)
        per_run.append((python / len(part), engine / len(part)))
    python_ms = statistics.median(p for p, _ in per_run) * 1e3
    engine_ms = statistics.median(e for _, e in per_run) * 1e3
    return python_ms, engine_ms, statistics.median(ratios)


def scaling(deck, sets, cores, single_runs, keep="all"):
    single, single_cpu, _ = timed(lambda: halveron.run_many(deck, sets[:single_runs], jobs=1, keep=keep))
    # As a user calls it: no jobs means one per core (the cores given, when they differ).
    jobs = None if cores == core_count() else cores
    parallel, parallel_cpu, results = timed(lambda: halveron.run_many(deck, sets, jobs=jobs, keep=keep))
    assert len(results) == len(sets) and all(r.ok for r in results)
    single_rate = single_runs / single
    parallel_rate = len(sets) / parallel
    cpu_efficiency = (single_cpu / single_runs) / (parallel_cpu / len(sets))
    return single_rate, parallel_rate, parallel_rate / single_rate / cores, cpu_efficiency, parallel_cpu / parallel, results


def dask_throughput(client, deck, sets, reference, keep="all"):
    import halveron.dask

    rates = []
    for _ in range(2):
        elapsed, results = seconds(lambda: halveron.dask.run_many(client, deck, sets, keep=keep))
        rates.append(len(sets) / elapsed)
    for a, b in zip(results[:: max(1, len(sets) // 50)], reference[:: max(1, len(sets) // 50)]):
        assert a.records.tobytes() == b.records.tobytes() and a.minimum_do == b.minimum_do
    return max(rates)


def print_scaling(label, cores, figures, goal):
    single_rate, parallel_rate, efficiency, cpu_efficiency, obtained, _ = figures
    print(f"{label}: 1 thread {single_rate:.1f} runs/s, {cores} threads {parallel_rate:.1f} runs/s, "
          f"{efficiency:.2f} of linear (goal >= {goal}); CPU efficiency {cpu_efficiency:.2f}, "
          f"{obtained:.1f} cores obtained; load average {os.getloadavg()[0]:.0f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=10000)
    parser.add_argument("--cores", type=int, default=core_count())
    parser.add_argument("--build", type=Path, default=TOP / "build" / "release")
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()

    deck = generated_deck(args.build)
    sets = parameter_sets(args.runs)
    print(f"deck: {deck.run().records.shape[1]} junctions; {args.runs} runs; {args.cores} cores", flush=True)

    python_ms, engine_ms, ratio = one_thread(deck, sets)
    print(f"one thread: run_many {python_ms:.3f} ms/run, engine {engine_ms:.3f} ms/run, ratio {ratio:.3f} (goal <= 1.2)",
          flush=True)

    single_runs = min(len(sets), 1000)
    full = scaling(deck, sets, args.cores, single_runs)
    print_scaling("scaling", args.cores, full, 0.7)
    lean_keep = ("minimum_do",)
    lean = scaling(deck, sets, args.cores, single_runs, keep=lean_keep)
    print_scaling("scaling, keep minimum_do", args.cores, lean, 0.8)
    if args.no_dask:
        return 0

    from dask.distributed import Client, LocalCluster

    import halveron.dask

    with LocalCluster(n_workers=args.cores, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            halveron.dask.run_many(client, deck, sets[: 2 * args.cores])  # workers import and warm up
            for label, keep, goal in (("dask", "all", 0.5), ("dask, keep minimum_do", lean_keep, 0.7)):
                # run_many again right before, so that both rates are taken under the same load
                again = scaling(deck, sets, args.cores, 1, keep=keep)
                rate = dask_throughput(client, deck, sets, again[5], keep=keep)
                print(f"{label}: {args.cores} worker processes {rate:.1f} runs/s, {rate / again[1]:.2f} of run_many "
                      f"on {args.cores} threads ({again[1]:.1f} runs/s; goal >= {goal}); "
                      f"load average {os.getloadavg()[0]:.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
