#!/usr/bin/env bash
# Builds the release and the sanitizer flavour and runs the whole test suite in both,
# then runs every fuzz target for 30 seconds as a smoke test.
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
done
echo "== fuzz smoke (30 s per target)"
"$top/scripts/fuzz.sh" 30
