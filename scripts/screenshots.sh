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
: >"$log"
launch_torvel "$home" "$log" || fail "no window titled Torvel"

# Each click once the log shows the one before took; the pictures' own pause lets the page
# draw its frames after the change.
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
shot home-connected
click_for 407 21 "Page shown: settings"; shot settings          # Settings tab
click 86 300; shot settings-scan 4          # Scan for Devices: four seconds of scanning
click_for 178 21 "Page shown: home"                             # Home tab
click_for 190 520 "Page shown: ride setup"; shot ride-setup     # Ride
click_for 120 534 "Workout selected: Sweet Spot 3x10"; shot ride-setup-selected
click_for 600 615 "Ride started: Sweet Spot 3x10"; shot dashboard-start 2   # Start Workout
sleep "${RIDE_SECS:-70}"; shot dashboard 0  # the riding time the dashboard shows
click 1378 21; wait_for_window_width Torvel 1600 || fail "Fullscreen did not take"
CROP=" " shot dashboard-fullscreen
click 1540 26; wait_for_window_width Torvel 1440 || fail "Exit Fullscreen did not take"
shot dashboard-windowed-again   # Exit Fullscreen (its place on the wider screen)
from=$(log_mark "$log")
end_ride 1019 864                                               # End Ride, End ride
wait_for_log "$log" "$from" "Page shown: home" || fail "the ride did not end"
shot after-end-ride
click_for 190 520 "Page shown: ride setup"                      # Ride
# A zone ride far above the simulated strap's heart rate: the coach keeps quiet for the first
# 45 s, then after 5 s below the zone asks to lift into it; the cue stays 3.5 s.
click_for 1210 224 "Ride started:"; shot zone-ride-coach-cue 51.5   # Zone 4 tile
