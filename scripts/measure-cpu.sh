#!/usr/bin/env bash
# Prints the CPU the real program uses while its window sits idle under Xvfb, as a
# percentage of one core over a sampling window.
#   scripts/measure-cpu.sh [path/to/torvel] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
torvel=${1:-$root/build/release/src/torvel}
seconds=${2:-10}
. "$root/tests/smoke/xvfb.sh"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; }
trap cleanup EXIT
start_xvfb
HOME="$home" TORVEL_BLE=${TORVEL_BLE:-sim} TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >/dev/null 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null
sleep 3  # let start-up settle

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.2f%% of one core over %d s (%d ticks)\n", 100 * d / hz / s, s, d }'
