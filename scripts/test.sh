#!/usr/bin/env bash
# Builds the release and the sanitizer flavour and runs the whole test suite in both, the
# engine's tests under ThreadSanitizer, then every fuzz target for 30 seconds as a smoke test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
for flavour in release asan; do
  "$top/scripts/build.sh" "$flavour"
  echo "== tests ($flavour)"
  ctest --test-dir "$top/build/$flavour" --output-on-failure -j "$jobs"
  if [ -d "$top/build/$flavour/python/halveron" ]; then
    echo "== python tests ($flavour)"
    # Debian's interpreter, which has numpy, pandas and dask. The sanitizer build's module
    # needs the sanitizer runtimes loaded first; the interpreter's own leaks are not ours.
    run=(env "PYTHONPATH=$top/build/$flavour/python")
    if [ "$flavour" = asan ]; then
      run+=("LD_PRELOAD=$(c++ -print-file-name=libasan.so):$(c++ -print-file-name=libubsan.so)"
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    fi
    status=0  # pytest's 5 means no tests were found
    "${run[@]}" /usr/bin/python3 -m pytest -q -p no:cacheprovider "$top/python/tests" || status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 5 ]; then exit "$status"; fi
  fi
done
echo "== pip install into a fresh virtual environment, imported from another folder"
# Debian's setuptools builds the package from the release build just made (no download);
# the example runs from a folder where the source tree is not importable.
venv=$(mktemp -d)
/usr/bin/python3 -m venv --system-site-packages "$venv"
HALVERON_PIP_BUILD="$top/build/release" "$venv/bin/python" -m pip install -q --no-build-isolation --no-deps "$top"
(cd "$venv" && "$venv/bin/python" - "$top/examples/cobb_river.dat" <<'EOF'
import sys
import halveron
assert halveron.__file__.startswith(sys.prefix), halveron.__file__
results = halveron.run_many(sys.argv[1], [{"COXY": p} for p in (-20, 0, 20)], keep="minimum_do")
table = halveron.results_table(results)
assert table["ok"].all() and table["minimum_do"].is_monotonic_decreasing, table
print(f"halveron {halveron.__version__} from {halveron.__file__}: minimum DO", list(table["minimum_do"].round(3)))
EOF
)
rm -rf "$venv"
echo "== engine tests (tsan): executions, the worker pool, networks and the probabilistic allocation in threads"
"$top/scripts/build.sh" tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$top/build/tsan/tests/engine_tests" --gtest_filter='Execution.*:ModelRun.*:WorkerPool.*:Network.*:ProbabilisticAllocation.SameAnswerOnAnyNumberOfThreads:ProbabilisticAllocation.ReportsSamplesAndStopsWhenCancelled'
echo "== fuzz smoke (30 s per target)"
"$top/scripts/fuzz.sh" 30
