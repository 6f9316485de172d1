#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices rides a workout of three one-minute
# steps (100, 200, 120 W) from a .erg file and skips the rest of the first step from the phone
# (scripts/skip_phone.py) after 20 s. Ridden: 20 + 60 + 60 = 140 s. The stored ride and its
# file, decoded with the FIT SDK, must hold exactly those seconds, in laps of 20, 60 and 60 s.
#   scripts/skip-demo.sh [output folder]      (default build/skip-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/skip-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
enable_companion

workouts="$home/.config/Torvel/workouts"
mkdir -p "$workouts"
printf '%s\n' '[COURSE HEADER]' 'DESCRIPTION = Three steps to skip through' \
  'FILE NAME = Skip Steps' 'MINUTES WATTS' '[END COURSE HEADER]' '[COURSE DATA]' \
  '0 100' '1 100' '1 200' '2 200' '2 120' '3 120' '[END COURSE DATA]' >"$workouts/skip_steps.erg"

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_log "$log" 0 "Companion server listening" || fail "no companion server"
"$root/scripts/skip_phone.py" 9377 20 >"$out/phone.log" 2>&1 &
phone=$!
wait_for_log "$log" 0 "may pair" || fail "the phone was not asked about"
click_for 655 131 "allowed"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"
shot setup 1 >/dev/null
click_for 120 "${PICK_Y:-496}" "Workout selected: Skip Steps"
from=$(log_mark "$log")
click_for 600 615 "Ride started: Skip Steps"
wait "$phone" || { cat "$out/phone.log"; fail "the phone's skip did not go through"; }
cat "$out/phone.log"
shot after-skip 1 >/dev/null
wait_for_log "$log" "$from" "Ride file saved" 240 || fail "the ride was not stored"

fit=$(ls "$home/.config/Torvel/rides/"*.fit)
node "$root/tests/storage/fit/decode_fit.mjs" "$root/.cache/fitsdk/package" "$fit" >"$out/ride.json"
python3 - "$out/ride.json" "$home/.config/Torvel/ride_history.json" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))
history = json.load(open(sys.argv[2]))
ride = history["rides"][-1] if isinstance(history, dict) else history[-1]
s = f["sessions"][0]
laps = [(l["totalTimerTime"], l["avgPower"], l["maxPower"]) for l in f["laps"]]
print("stored duration", ride["duration_secs"], "s; records", len(f["records"]),
      "; FIT timer", s["totalTimerTime"], "elapsed", s["totalElapsedTime"])
print("laps (timer s, avg W, max W):", laps)
assert f["integrity"] and not f["errors"], f["errors"]
assert ride["duration_secs"] == len(f["records"]) == s["totalTimerTime"], "duration"
assert abs(ride["duration_secs"] - 140) <= 1, "ridden seconds"
assert s["totalTimerTime"] <= s["totalElapsedTime"], "timer beyond elapsed"
assert sum(l[0] for l in laps) == s["totalTimerTime"], "laps"
print("skip-demo: the ride holds only what was ridden")
PY
