#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer and strap, and a trainer drop in
# the middle of a workout: pictures of the ride screen while the trainer is away and after
# it is back on its target.
#   scripts/drop-demo.sh [output folder]      (default build/drop-demo)
# The trainer goes out of reach 25 s after start for 4 s (TORVEL_BLE=sim:trainer@25+4); the
# workout starts about 7 s after start, so the drop falls in its first minute. Tries at 25,
# 26 and 28 s fail; the one at 33 s brings it back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/drop-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/tests/smoke/xvfb.sh"
. "$root/scripts/ride-clicks.sh"
mkdir -p "$out"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
trap cleanup EXIT
mkdir -p "$home/.config/Torvel"
cp "$root/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"

start_xvfb
launched=$(date +%s.%N)
HOME="$home" TORVEL_BLE="sim:trainer@25+4" \
  TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >"$out/torvel.log" 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null
start_workout_by_clicks "$out/torvel.log"

# Pictures at these seconds after launch.
shot_at() {
  local wait
  wait=$(echo "$launched + $1 - $(date +%s.%N)" | bc)
  [ "${wait:0:1}" = "-" ] || sleep "$wait"
  import -window root -crop 1440x900+0+0 "$out/$2.png"
  echo "$out/$2.png"
}
shot_at 22 before-drop
shot_at 27 trainer-away
shot_at 31 still-away
shot_at 40 back-on-target
