#!/usr/bin/env bash
# The real program under Xvfb rides the ramp test with the simulated trainer and strap; the
# trainer goes out of reach for 10 s in the second step and comes back, and the simulated
# rider's cadence fades at 9 min. The test must go on through the drop and end only at the
# fade, with the result offered from the best minute: the 3rd step or later (160 W or more,
# so an FTP of 120 W or more), never a warm-up minute.
#   scripts/ramp-drop-demo.sh [output folder]      (default build/ramp-drop-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/ramp-drop-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

start_xvfb
: >"$log"
# Times count from the program's start; the test starts about 5 s in.
SIM_DEVICES="sim:trainer@${DROP_AT:-425}+10" TORVEL_SIM_RIDER="fade@${FADE_AT:-545}" \
  launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"
click_for 120 "${PICK_Y:-571}" "Workout selected: Ramp Test"
from=$(log_mark "$log")
click_for 600 615 "Ride started: Ramp Test"
wait_for_log "$log" "$from" "Reconnecting the trainer" 600 || fail "the trainer did not drop"
shot trainer-away 1 >/dev/null
wait_for_log "$log" "$from" "Trainer connected" 120 || fail "the trainer did not come back"
shot trainer-back 2 >/dev/null
wait_for_log "$log" "$from" "Ramp test: best minute" 600 || fail "the test did not end with a result"
shot result 1 >/dev/null
grep -E "Reconnecting|Trainer connected|Ramp test|Ride file saved" "$log"
python3 - "$log" <<'PY'
import re, sys
line = [l for l in open(sys.argv[1]) if "Ramp test: best minute" in l][-1]
watts, ftp = map(float, re.search(r"best minute ([\d.]+) W, FTP (\d+) W", line).groups())
assert watts >= 160, f"the test ended early: best minute {watts} W"
print(f"ramp-drop-demo: best minute {watts} W, FTP {ftp} W, after the trainer's drop")
PY
