#!/usr/bin/env bash
# Screenshots of a free ride on the real program under Xvfb with the simulated trainer: the
# ERG and GRADE control card, each windowed (1440 × 900) and full screen. Driven by the
# ride screen's own keys (F11, Escape, Up) and clicks at fixed window coordinates (update
# them when the layout moves).
#   scripts/free-ride-screenshots.sh [output folder]      (default build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

log="$out/torvel-free-ride.log"
start_xvfb
: >"$log"
launch_torvel "$home" "$log" || fail "no window titled Torvel"
key() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.1; }
full_screen() { wait_for_window_width Torvel 1600 || fail "F11 did not make the ride full screen"; }
windowed() { wait_for_window_width Torvel 1440 || fail "Escape did not leave full screen"; }

# Once both simulated devices are back: Ride, then Start Free Ride (ERG at half the FTP),
# each click once the log shows the one before took.
start_free_ride
xdotool mousemove 700 700
shot free-ride-erg 12           # twelve seconds of riding on the chart
key F11; full_screen; CROP=" " shot free-ride-erg-fullscreen
key Escape; windowed
click 1370 461                  # GRADE
for _ in $(seq 10); do key Up; done   # 5 %
xdotool mousemove 700 700
shot free-ride-grade 12
key F11; full_screen; CROP=" " shot free-ride-grade-fullscreen
key Escape; windowed
