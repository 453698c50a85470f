#!/usr/bin/env bash
# Regression test: every output of the example deck must equal the committed file byte for byte.
# When a change of an output is intended, scripts/update_golden.sh writes the new files.
# Usage: tests/golden/check_golden.sh HALVERON
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
actual=$(mktemp -d)
trap 'rm -rf "$actual"' EXIT
"$here/make_outputs.sh" "$1" "$actual"
if diff -r "$here/files" "$actual" >"$actual.diff" 2>&1; then
  rm -f "$actual.diff"
  echo "golden: every output is unchanged"
else
  cat "$actual.diff" | head -40
  rm -f "$actual.diff"
  echo "golden: outputs differ from tests/golden/files (run scripts/update_golden.sh if intended)" >&2
  exit 1
fi
