#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build/fuzz and runs them, one job per target and at most one per core at a time,
# each for the given time.
# Fails when any target crashes, leaks, exceeds 1 s on one input, runs out of memory or a
# sanitizer reports. New corpus entries go to build/fuzz/run/<target>/corpus, never into
# the committed seeds of fuzz/corpus/<target>.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$top/build/fuzz"

cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" >"$build/build.log" 2>&1; then
  grep -E "error|undefined reference" "$build/build.log" | head -20
  echo "fuzz: FAILED: the fuzz targets did not build (see $build/build.log)"
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/targets.txt")
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: FAILED: no fuzz target was built"
  exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
runs="$build/run"
# Never more targets at once than cores, so that a slow input is not taken for a timeout
# on a small machine.
parallel=$(nproc)
failed=()
summary="$runs/summary.txt"
mkdir -p "$runs"
: >"$summary"

launch() {
  local t=$1 dir="$runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/cwd"
  local seeds=() dict=()
  [ -d "$top/fuzz/corpus/$t" ] && seeds=("$top/fuzz/corpus/$t")
  [ -f "$top/fuzz/$t.dict" ] && dict=(-dict="$top/fuzz/$t.dict")
  # Each target runs in its own directory: the model writes its trace file into the current one.
  (cd "$dir/cwd" && exec "$build/$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${dict[@]}" "$dir/corpus" "${seeds[@]}" \
      >"$dir/log" 2>&1) &
}

collect() {
  local t=$1 pid=$2 status=0
  wait "$pid" || status=$?
  local log="$runs/$t/log"
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local result=clean
  if [ "$status" -ne 0 ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log" \
     || [ -n "$(ls -A "$runs/$t/artifacts")" ]; then
    result="FAILED (exit $status, see $log)"
    failed+=("$t")
  fi
  printf '%-20s %12s executions  %s\n' "$t" "${execs:-?}" "$result" | tee -a "$summary"
}

for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  batch=("${targets[@]:first:parallel}")
  pids=()
  for t in "${batch[@]}"; do
    launch "$t"
    pids+=($!)
  done
  for i in "${!batch[@]}"; do collect "${batch[$i]}" "${pids[$i]}"; done
done

if [ ${#failed[@]} -eq 0 ]; then
  echo "fuzz: PASSED: ${#targets[@]} targets, ${seconds} s each, no crash, leak, timeout or sanitizer report"
else
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
