#!/usr/bin/env bash
# Regions redrawn alone against whole frames, on real pixels: runs the probe on a private Xvfb
# and keeps its pictures (PNG) under the build tree.
set -euo pipefail
probe=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb
mkdir -p "$out"
status=0
# Under the sanitizers, leak checking stays with the unit tests: the OpenGL driver stack keeps
# a few allocations at exit that cannot be traced to us.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$probe" "$out" || status=$?
for picture in partial_redraw_regions partial_redraw_whole; do
  convert "$out/$picture.ppm" "$out/$picture.png" 2>/dev/null || true
done
exit "$status"
