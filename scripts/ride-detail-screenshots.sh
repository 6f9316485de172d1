#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices: a short ride of Sweet Spot 3x10's
# warm-up, ended by a click, then opened from the history. Pictures of the history and of the
# ride's page, top and bottom.
#   scripts/ride-detail-screenshots.sh [output folder]      (default build/ride-detail)
# Set RIDE_SECS to how long the ride runs (default 90).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/ride-detail}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

start_xvfb
: >"$log"
launch_torvel "$home" "$log" || fail "no window titled Torvel"
# Each click once the log shows the one before took.
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"                   # Ride
click_for 120 534 "Workout selected: Sweet Spot 3x10"        # Sweet Spot 3x10
click_for 600 615 "Ride started: Sweet Spot 3x10"            # Start Workout
sleep "${RIDE_SECS:-90}"                                     # the ride itself
from=$(log_mark "$log")
end_ride 1019 864                                            # End Ride, End ride
wait_for_log "$log" "$from" "Ride file saved:" || fail "the ride was not stored"
shot summary
click_for 250 21 "Page shown: history"; shot history         # History tab
click_for 110 518 "Page shown: ride detail"; shot ride-detail 2   # the newest ride's card
xdotool mousemove 720 500
for _ in $(seq 1 30); do xdotool click 5; done
shot ride-detail-bottom 1
cp "$home/.config/Torvel/ride_analysis.json" "$out/" 2>/dev/null || true
ls "$home/.config/Torvel/rides/"

# What the page shows (ride_analysis.json holds its figures) against the ride file as the FIT
# SDK decodes it, worked out here from the decoded records: average power, normalized power
# (30-s rolling average, 4th power, mean, 4th root), work and the best 5 s.
sdk="$root/.cache/fitsdk/package"
for f in "$home/.config/Torvel/rides/"*.fit; do
  node "$root/tests/storage/fit/decode_fit.mjs" "$sdk" "$f" >"$out/decoded.json"
  python3 - "$out/decoded.json" "$out/ride_analysis.json" <<'PY'
import json, sys
decoded = json.load(open(sys.argv[1]))
ours = next(iter(json.load(open(sys.argv[2]))["rides"].values()))
p = [r["power"] or 0 for r in decoded["records"]]
avg = sum(p) / len(p)
if len(p) >= 30:
    rolling = [sum(p[i - 29:i + 1]) / 30 for i in range(29, len(p))]
    np_ = (sum(x ** 4 for x in rolling) / len(rolling)) ** 0.25
else:
    np_ = avg
best5 = max(sum(p[i:i + 5]) / 5 for i in range(len(p) - 4))
curve5 = next(w for s, w in ours["power_curve"] if s == 5)
rows = [("riding seconds", len(p), ours["riding_secs"]), ("average power", avg, ours["avg_power_w"]),
        ("normalized power", np_, ours["normalized_power_w"]), ("work kJ", sum(p) / 1000, ours["work_kj"]),
        ("best 5 s", best5, curve5)]
ok = True
for name, sdk_value, shown in rows:
    agree = abs(sdk_value - shown) <= 0.5
    ok &= agree
    print(f"{name:17} FIT SDK {sdk_value:9.2f}   page {shown:9.2f}   {'agree' if agree else 'DIFFER'}")
sys.exit(0 if ok else 1)
PY
done
