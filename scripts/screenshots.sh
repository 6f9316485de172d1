#!/usr/bin/env bash
# Screenshots of the real program under Xvfb with the simulated trainer and strap, for
# looking at the interface. The rider's saved devices are the simulated ones, so they
# reconnect on their own; then the script walks through the pages with clicks at fixed
# window coordinates (update them when the layout moves).
#   scripts/screenshots.sh [output folder]      (default build/screenshots)
# Set RIDE_SECS to how long the workout runs before the dashboard pictures (default 70). The
# last picture is a heart-rate zone ride with a coach cue showing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

start_xvfb
: >"$out/torvel.log"
launch_torvel "$home" "$out/torvel.log"

shot home-connected 6          # both simulated devices reconnect by themselves
click 407 21; shot settings 1  # Settings tab
click 86 300; shot settings-scan 4   # Scan for Devices
click 178 21; sleep 1          # Home tab
click 190 520; shot ride-setup 1     # Ride
click 120 534; shot ride-setup-selected 1   # Sweet Spot 3x10
click 600 615; shot dashboard-start 2       # Start Workout
sleep "${RIDE_SECS:-70}"; shot dashboard 0
click 1378 21; CROP=" " shot dashboard-fullscreen 2  # Fullscreen
click 1540 26; shot dashboard-windowed-again 2   # Exit Fullscreen (its place on the wider screen)
click 795 864; shot after-end-ride 1             # End Ride
click 190 520; sleep 1                           # Ride
# A zone ride far above the simulated strap's heart rate: the coach keeps quiet for the first
# 45 s, then after 5 s below the zone asks to lift into it; the cue stays 3.5 s.
click 1210 224; shot zone-ride-coach-cue 51.5    # Zone 4 tile
