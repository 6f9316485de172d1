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
: >"$out/torvel.log"
launch_torvel "$home" "$out/torvel.log"
"$root/scripts/phone_resume_check.py" 9377 250 >"$out/phone.log" 2>&1 &
phone=$!
sleep 2; click 655 131           # Allow the phone when the desktop asks
sleep 1                          # the saved devices reconnect
click 190 520; sleep 1           # Ride
click 120 534; sleep 1           # Sweet Spot 3x10
click 600 615; sleep 20          # Start Workout
click 645 864; shot paused 1     # Pause, in the ride bar
sleep 8; shot resumed-from-phone 0
wait "$phone" || { cat "$out/phone.log"; echo "phone-resume-demo: a check failed" >&2; exit 1; }
cat "$out/phone.log"
