#!/usr/bin/env bash
# Configures and builds one flavour: release (for running) or asan (for testing).
# Usage: scripts/build.sh release|asan
set -euo pipefail
flavour=${1:-release}
top=$(cd "$(dirname "$0")/.." && pwd)
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DHALVERON_SANITIZE=ON -DHALVERON_BENCH=OFF) ;;
  *) echo "usage: $0 release|asan" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$top/build/$flavour"
