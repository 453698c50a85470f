#!/usr/bin/env bash
# Starts the desktop program under a virtual X display, executes the example deck and
# saves pictures of the main window, the plot window with its button bar and the two
# dialogs into docs/. Needs the release build (scripts/build.sh release) and Xvfb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tool="$top/build/release/halveron_screenshots"
[ -x "$tool" ] || { echo "build first: scripts/build.sh release" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/examples/cobb_river* "$work"/
mkdir -p "$top/docs"
# The program keeps its INI file in the folder it starts in: a scratch folder, with sensitivity on.
printf 'sensflag=T\n' > "$work/halveron.ini"
cd "$work"
xvfb-run --auto-servernum --server-args="-screen 0 1440x960x24" \
  env QT_QPA_PLATFORM=xcb "$tool" "$work/cobb_river.dat" "$top/docs"
