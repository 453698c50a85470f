#!/usr/bin/env bash
# Configures and builds one flavour: release (for running), asan (for testing), or tsan (only
# the engine's tests, whose executions run in threads, under ThreadSanitizer).
# Usage: scripts/build.sh release|asan|tsan
set -euo pipefail
flavour=${1:-release}
targets=()
top=$(cd "$(dirname "$0")/.." && pwd)
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DHALVERON_SANITIZE=ON -DHALVERON_BENCH=OFF) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERON_TSAN=ON -DHALVERON_BENCH=OFF); targets=(--target engine_tests) ;;
  *) echo "usage: $0 release|asan|tsan" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$top/build/$flavour" "${targets[@]}"
