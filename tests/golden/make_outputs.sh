#!/usr/bin/env bash
# Runs the example deck through a built `halveron` and leaves every output it writes in OUTDIR,
# with the scratch folder's random name replaced by a fixed one of the same length, so the files
# compare byte for byte from one machine and one run to the next.
# Usage: tests/golden/make_outputs.sh HALVERON OUTDIR
set -euo pipefail
binary=$(realpath "$1")
outdir=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/halveron_golden_XXXXXX)
trap 'rm -rf "$work"' EXIT
placeholder=/tmp/halveron_golden_XXXXXX
mkdir -p "$outdir"
export HALVERON_FIXED_CLOCK=2026-12-22T09:30

# One case per folder: a name, then the arguments after the deck.
run_case() {
  local name=$1; shift
  local dir=$work/$name
  mkdir -p "$dir"
  cp "$top"/examples/cobb_river.dat "$top"/examples/cobb_river.ovl "$top"/examples/cobb_river.sen "$dir"/
  local status=0
  (cd "$dir" && "$binary" run cobb_river.dat "$@" >stdout.txt 2>stderr.txt) || status=$?
  echo "$status" >"$dir/status.txt"
  # The run record holds times, the program's path and its revision: tested on its own, here
  # only required to be there.
  rm "$dir"/cobb_river.dat "$dir"/cobb_river.ovl "$dir"/cobb_river.sen "$dir"/cobb_river.run.json
  mkdir -p "$outdir/$name"
  for f in "$dir"/*; do
    # The folder's name is the only thing that differs between runs: same length, fixed text.
    LC_ALL=C sed "s#$work#$placeholder#g" "$f" >"$outdir/$name/$(basename "$f")"
  done
}

# Sensitivity on, plot files kept, profiles as CSV.
run_case sensitivity --set sensflag=T --set plotflag=T --profiles profiles.csv
# The base run alone with decimal report tables.
run_case decimal --set deciflag=T
