#!/usr/bin/env bash
# Starts the desktop program under a virtual X display, executes the example deck, runs each
# analysis, runs the example network, and saves pictures of the main window, the plot windows,
# the results pane and the dialogs into docs/, at 1920 x 1080 and (the frame's pictures,
# NAME_1280x720.png) at 1280 x 720. Needs the release build (scripts/build.sh release) and Xvfb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tool="$top/build/release/halveron_screenshots"
[ -x "$tool" ] || { echo "build first: scripts/build.sh release" >&2; exit 2; }
mkdir -p "$top/docs"

# One tour on a screen of SIZE (WIDTHxHEIGHT) in a fresh scratch folder of a fixed name (the
# graphs' header shows the deck's path), its pictures' names ending in SUFFIX.
shoot() {
  local size=$1 suffix=${2:-}
  local work=/tmp/halveron_tour
  rm -rf "$work"
  mkdir -p "$work"
  cp "$top"/examples/cobb_river* "$work"/
  cp -r "$top"/examples/cobb_network "$work"/
  # The program keeps its INI file in the folder it starts in: there, with sensitivity on.
  printf 'sensflag=T\n' > "$work/halveron.ini"
  (cd "$work" && xvfb-run --auto-servernum --server-args="-screen 0 ${size}x24" \
    env QT_QPA_PLATFORM=xcb "$tool" "$work/cobb_river.dat" "$top/docs" \
    --network "$work/cobb_network/cobb_river.net" ${suffix:+--suffix "$suffix"})
  rm -rf "$work"
}

shoot 1920x1080
shoot 1280x720 _1280x720
