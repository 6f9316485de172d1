#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer and strap rides two one-minute efforts
# at 350 W around a minute at 100 W (a .erg file) for a rider with CP 250 W and W' 20 kJ.
# On paper each effort takes 100 J a second (6 kJ), and the minute at 100 W gives back
# 150 x (20000 - bal) / 20000 a second: 20 -> 14 -> 16.18 -> 10.18 kJ, 51 %. The ride
# screen's W' is pictured during the second effort; the ride page's lowest balance (kept in
# ride_analysis.json) must equal the balance worked out here from the ride file as the FIT SDK
# decodes it.
#   scripts/w-prime-demo.sh [output folder]      (default build/w-prime-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/w-prime-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
for p in config["profiles"]:
    p["cp_watts"], p["w_prime_joules"] = 250, 20000
json.dump(config, open(path, "w"), indent=2)
PY
workouts="$home/.config/Torvel/workouts"
mkdir -p "$workouts"
printf '%s\n' '[COURSE HEADER]' 'FILE NAME = Two Efforts' 'MINUTES WATTS' '[END COURSE HEADER]' \
  '[COURSE DATA]' '0 350' '1 350' '1 100' '2 100' '2 350' '3 350' '[END COURSE DATA]' \
  >"$workouts/two_efforts.erg"

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"
click_for 120 "${PICK_Y:-496}" "Workout selected: Two Efforts"
from=$(log_mark "$log")
click_for 600 615 "Ride started: Two Efforts"
started=$(date +%s)
until [ $(($(date +%s) - started)) -ge 175 ]; do sleep 1; done   # the second effort's end
shot second-effort 0 >/dev/null
wait_for_log "$log" "$from" "Ride file saved" 240 || fail "the ride was not stored"

fit=$(ls "$home/.config/Torvel/rides/"*.fit)
node "$root/tests/storage/fit/decode_fit.mjs" "$root/.cache/fitsdk/package" "$fit" >"$out/ride.json"
cp "$home/.config/Torvel/ride_analysis.json" "$out/"
python3 - "$out/ride.json" "$out/ride_analysis.json" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))
kept = next(iter(json.load(open(sys.argv[2]))["rides"].values()))["w_prime"]
cp, w = 250.0, 20000.0
bal, lowest, at = w, w, 0
for i, r in enumerate(f["records"], 1):
    p = r["power"] or 0
    bal = bal - (p - cp) if p >= cp else bal + (cp - p) * (w - bal) / w
    if bal < lowest: lowest, at = bal, i
print(f"from the FIT file: lowest W' {lowest:.0f} J ({lowest / w:.0%}) at {at} s")
print(f"the ride page's:   lowest W' {kept['lowest_joules']:.0f} J at {kept['lowest_at_secs']} s;"
      f" matches {kept['matches']}")
assert abs(lowest - kept["lowest_joules"]) <= 1 and abs(at - kept["lowest_at_secs"]) <= 1
assert 9000 <= lowest <= 11500, "far from the 10.2 kJ on paper"
print("w-prime-demo: the ride page's W' balance is the ride file's")
PY
