#!/usr/bin/env bash
# Rewrites the committed golden outputs of the example deck (tests/golden/files) from a built
# binary, for a change that is meant to alter an output. Review `git diff tests/golden` afterwards.
# Usage: scripts/update_golden.sh [HALVERON]   (default: build/release/halveron)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build/release/halveron}
rm -rf "$top/tests/golden/files"
"$top/tests/golden/make_outputs.sh" "$binary" "$top/tests/golden/files"
echo "golden files rewritten in tests/golden/files from $binary"
