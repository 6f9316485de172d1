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

start_xvfb
: >"$out/torvel-free-ride.log"
launch_torvel "$home" "$out/torvel-free-ride.log"
key() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.1; }

sleep 6                         # both simulated devices reconnect by themselves
click 190 520; sleep 1          # Ride
click 100 213                   # Start Free Ride: ERG at half the FTP
xdotool mousemove 700 700
shot free-ride-erg 12
key F11; CROP=" " shot free-ride-erg-fullscreen 2
key Escape; sleep 1
click 1370 461                  # GRADE
for _ in $(seq 10); do key Up; done   # 5 %
xdotool mousemove 700 700
shot free-ride-grade 12
key F11; CROP=" " shot free-ride-grade-fullscreen 2
key Escape
