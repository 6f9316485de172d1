#!/usr/bin/env bash
# Prints the CPU the real program uses under Xvfb, as a percentage of one core over a
# sampling window: idle on the home page, riding a workout with the simulated trainer and
# strap, or (--route) riding the shipped 10-km rolling loop, which goes on lap after lap (the
# saved devices reconnect by themselves; the ride is started with clicks at fixed window
# coordinates, as in screenshots.sh).
#   scripts/measure-cpu.sh [--riding | --route] [path/to/torvel] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
riding=0
route=0
if [ "${1:-}" = "--riding" ]; then riding=1; shift; fi
if [ "${1:-}" = "--route" ]; then riding=1; route=1; shift; fi
torvel=${1:-$root/build/release/src/torvel}
seconds=${2:-10}
. "$root/tests/smoke/xvfb.sh"
. "$root/scripts/ride-clicks.sh"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
trap cleanup EXIT
if [ "$riding" = 1 ]; then
  mkdir -p "$home/.config/Torvel"
  cp "$root/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"
fi
if [ "$route" = 1 ]; then
  # In the settings folder too, so it is listed first whichever other routes are found.
  mkdir -p "$home/.config/Torvel/routes"
  cp "$root/routes/Rolling_Loop_10_km.gpx" "$home/.config/Torvel/routes/"
fi
start_xvfb
HOME="$home" TORVEL_BLE=${TORVEL_BLE:-sim} TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >"$home/torvel.log" 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null
sleep 3  # let start-up settle
what="idle"
if [ "$route" = 1 ]; then
  start_route_by_clicks "$home/torvel.log" "Rolling Loop 10 km"
  sleep 5
  what="route riding"
elif [ "$riding" = 1 ]; then
  start_workout_by_clicks "$home/torvel.log"
  sleep 5
  what="riding"
fi

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v what="$what" \
  'BEGIN { printf "%s CPU: %.2f%% of one core over %d s (%d ticks)\n", what, 100 * d / hz / s, s, d }'
if [ -n "${TORVEL_CPU_THREADS:-}" ]; then
  for t in /proc/$pid/task/*; do
    printf '%-20s %s\n' "$(cat "$t/comm")" "$(awk '{print $14 + $15}' "$t/stat")"
  done
fi
