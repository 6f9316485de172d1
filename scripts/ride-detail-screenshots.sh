#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices: a short ride of Sweet Spot 3x10's
# warm-up, ended by a click, then opened from the history. Pictures of the history and of the
# ride's page, top and bottom.
#   scripts/ride-detail-screenshots.sh [output folder]      (default build/ride-detail)
# Set RIDE_SECS to how long the ride runs (default 90).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/ride-detail}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

start_xvfb
: >"$out/torvel.log"
launch_torvel "$home" "$out/torvel.log"
sleep 3                                  # the saved devices reconnect
click 190 520; sleep 1                   # Ride
click 120 534; sleep 1                   # Sweet Spot 3x10
click 600 615; sleep "${RIDE_SECS:-90}"  # Start Workout
click 795 864; sleep 1                   # End Ride
click 250 21; shot history 1             # History tab
click 110 518; shot ride-detail 2        # the newest ride's card (below the progress section)
xdotool mousemove 720 500
for _ in $(seq 1 30); do xdotool click 5; done
shot ride-detail-bottom 1
cp "$home/.config/Torvel/ride_analysis.json" "$out/" 2>/dev/null || true
ls "$home/.config/Torvel/rides/"
