#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices rides Sweet Spot 3x10 as a rider who
# follows it: a pause, an intensity step, a skipped interval, the end through its question.
# Pictures of the ride screen (countdown and next step, paused), the summary, the ride page
# and PROGRESS; then what the page shows against the ride file as the FIT SDK decodes it.
#   scripts/ride-follow-demo.sh [output folder]      (default build/ride-follow)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/ride-follow}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

# A key, then the log line that says it took.
key_for() {
  local from
  from=$(log_mark "$log")
  xdotool key "$1"
  wait_for_log "$log" "$from" "$2" 20 || fail "key $1 and \"$2\" did not come"
}

start_xvfb
: >"$log"
launch_torvel "$home" "$log" || fail "no window titled Torvel"
# The window takes what the screen gives it (1440 x 900, or a small screen's all): the clicks
# below follow its size.
read -r W H < <(xwininfo -name Torvel | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
CROP="-crop ${W}x${H}+0+0"
start_x=$((W >= 1440 ? 600 : 545))      # Start Workout under the preview
end_x=$((W / 2 + 299)) bar_y=$((H - 36))  # End Ride on a workout's ride bar
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"                   # Ride
click_for 120 534 "Workout selected: Sweet Spot 3x10"        # Sweet Spot 3x10
shot ride-setup
click_for "$start_x" 615 "Ride started: Sweet Spot 3x10"       # Start Workout
sleep 25                                                     # riding the warm-up
shot ride-countdown
key_for space "Ride paused"
shot ride-paused
sleep 6                                                      # a pause of some seconds
key_for space "Ride resumed"
key_for equal "Intensity 101 %"
sleep 10
key_for n "Interval skipped"
sleep 25                                                     # into the first interval
shot ride-after-skip
from=$(log_mark "$log")
end_ride "$end_x" "$bar_y"                                   # End Ride, End ride
wait_for_log "$log" "$from" "Ride file saved:" || fail "the ride was not stored"
shot summary
click_for 250 21 "Page shown: history"                       # History tab
xdotool mousemove 720 500
for _ in $(seq 1 30); do xdotool click 5; done
shot progress 1
for _ in $(seq 1 30); do xdotool click 4; done
click_for 110 518 "Page shown: ride detail"; shot ride-detail 2   # the newest ride's card
xdotool mousemove 720 500
for _ in $(seq 1 12); do xdotool click 5; done
shot ride-detail-middle 1
for _ in $(seq 1 30); do xdotool click 5; done
shot ride-detail-bottom 1
cp "$home/.config/Torvel/ride_analysis.json" "$out/"
grep -E "Ride (paused|resumed)|Intensity|Interval skipped|Ride file saved" "$log"

# The ride file against the page: riding seconds (the pause and the skipped rest of the
# warm-up are not ridden), average and normalized power, work and the best 5 s.
sdk="$root/.cache/fitsdk/package"
for f in "$home/.config/Torvel/rides/"*.fit; do
  node "$root/tests/storage/fit/decode_fit.mjs" "$sdk" "$f" >"$out/decoded.json"
  python3 - "$out/decoded.json" "$out/ride_analysis.json" <<'PY'
import json, sys
decoded = json.load(open(sys.argv[1]))
ours = next(iter(json.load(open(sys.argv[2]))["rides"].values()))
p = [r["power"] or 0 for r in decoded["records"]]
avg = sum(p) / len(p)
rolling = [sum(p[i - 29:i + 1]) / 30 for i in range(29, len(p))]
np_ = (sum(x ** 4 for x in rolling) / len(rolling)) ** 0.25
best5 = max(sum(p[i:i + 5]) / 5 for i in range(len(p) - 4))
curve5 = next(w for s, w in ours["power_curve"] if s == 5)
session = decoded["sessions"][0]
rows = [("riding seconds", len(p), ours["riding_secs"]), ("average power", avg, ours["avg_power_w"]),
        ("normalized power", np_, ours["normalized_power_w"]), ("work kJ", sum(p) / 1000, ours["work_kj"]),
        ("best 5 s", best5, curve5)]
ok = True
for name, sdk_value, shown in rows:
    agree = abs(sdk_value - shown) <= 0.5
    ok &= agree
    print(f"{name:17} FIT SDK {sdk_value:9.2f}   page {shown:9.2f}   {'agree' if agree else 'DIFFER'}")
# About 25 + 10 + 25 s ridden, give or take the clicks: never the warm-up's skipped minutes.
timer = session["totalTimerTime"]
print(f"timer time {timer:.0f} s, elapsed {session['totalElapsedTime']:.0f} s, laps {len(decoded.get('laps', []))}")
ok &= 55 <= timer <= 120 and timer <= session["totalElapsedTime"]
sys.exit(0 if ok else 1)
PY
done
echo "pictures in $out"
