#!/usr/bin/env bash
# The real program under Xvfb with the companion on and the simulated devices: Sweet Spot
# 3x10 started by clicks, paused on the ride screen after 20 s, resumed from a phone played
# by scripts/phone_resume_check.py, which checks that the trainer is back on its target within
# a second and that the stored average is the workout's, worked out on paper.
#   scripts/phone-resume-demo.sh [output folder]      (default build/phone-resume-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/phone-resume-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
enable_companion

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_log "$log" 0 "Companion server listening" || fail "no companion server"
"$root/scripts/phone_resume_check.py" 9377 250 >"$out/phone.log" 2>&1 &
phone=$!
wait_for_log "$log" 0 "may pair" || fail "the phone was not asked about"
click_for 655 131 "allowed"                        # Allow the phone when the desktop asks
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"         # Ride
click_for 120 534 "Workout selected: Sweet Spot 3x10"
click_for 600 615 "Ride started: Sweet Spot 3x10"  # Start Workout
sleep 20
click 645 864; shot paused 1     # Pause, in the ride bar
sleep 8; shot resumed-from-phone 0
wait "$phone" || { cat "$out/phone.log"; echo "phone-resume-demo: a check failed" >&2; exit 1; }
cat "$out/phone.log"
