#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer, strap and power meter (which reads
# 95 % of the trainer's power) rides 2 min at 300 W then 1 min at 100 W from a .erg file.
# Power match learns to send the trainer more at 300 W; after the drop to 100 W what the
# trainer is sent must stay within a quarter of the new target, so the meter's seconds after
# the drop stay within 95 % x (75...125 W). Pictures of the ride screen before and after.
#   scripts/power-match-demo.sh [output folder]      (default build/power-match-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/power-match-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["saved_power_meter"] = {"id": "5E:1A:00:00:00:03", "name": "Torvel Sim Power"}
json.dump(config, open(path, "w"), indent=2)
PY
workouts="$home/.config/Torvel/workouts"
mkdir -p "$workouts"
printf '%s\n' '[COURSE HEADER]' 'FILE NAME = Drop To 100' 'MINUTES WATTS' \
  '[END COURSE HEADER]' '[COURSE DATA]' '0 300' '2 300' '2 100' '3 100' \
  '[END COURSE DATA]' >"$workouts/drop_to_100.erg"

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
wait_for_log "$log" 0 "Power meter connected" || fail "the power meter did not connect"
shot home 1 >/dev/null
click_for 190 627 "Page shown: ride setup"   # Ride, below the power meter card
click_for 120 "${PICK_Y:-496}" "Workout selected: Drop To 100"
from=$(log_mark "$log")
click_for 600 615 "Ride started: Drop To 100"
started=$(date +%s)
until [ $(($(date +%s) - started)) -ge 110 ]; do sleep 1; done
shot matching-300 0 >/dev/null
until [ $(($(date +%s) - started)) -ge 128 ]; do sleep 1; done
shot after-drop 0 >/dev/null
wait_for_log "$log" "$from" "Ride file saved" 240 || fail "the ride was not stored"

fit=$(ls "$home/.config/Torvel/rides/"*.fit)
node "$root/tests/storage/fit/decode_fit.mjs" "$root/.cache/fitsdk/package" "$fit" >"$out/ride.json"
python3 - "$out/ride.json" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))
p = [r["power"] for r in f["records"]]
late = p[100:120]
after = p[125:135]
print("meter 1:40-2:00", late, "\nmeter 2:05-2:15", after)
assert sum(late) / len(late) > 290, "power match did not bring the meter to 300 W"
assert all(0.95 * 75 - 3 <= w <= 0.95 * 125 + 3 for w in after), "sent beyond the band"
print("power-match-demo: after the drop the trainer stayed within the band")
PY
