#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer rides a route of 1 km flat then 1 km
# at 5 % (a GPX put in the settings folder's routes) to its end, at trainer difficulty 50 %
# (kept in config.json). The trainer is sent 2.5 % on the climb, and the simulated rider
# pushes 150 W + 15 W per percent of the grade it is sent: 150 W on the flat, 187.5 W on the
# climb, while the speed model rides the road's real 5 %. The stored ride's distance must be the route's length and its time
# within 3 % of the time worked out here from the speed model's physics (the rider's weight + the
# bike's 8 kg, from rest) for those watts; the ride file (decoded with the FIT SDK) must hold
# positions and altitudes that follow the route. Pictures: the route list and the ride screen.
#   scripts/route-demo.sh [output folder]      (default build/route-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/route-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
difficulty=${DIFFICULTY:-50}
python3 - "$home/.config/Torvel/config.json" "$difficulty" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["route_difficulty_pct"] = int(sys.argv[2])
json.dump(config, open(sys.argv[1], "w"), indent=2)
PY

routes="$home/.config/Torvel/routes"
mkdir -p "$routes"
# Due north from 45° N 6° E: 1 km at 100 m, then up to 150 m over the next km; a point every 10 m.
python3 - "$routes/flat_then_climb.gpx" <<'PY'
import math, sys
R = 6371000.0
pts = []
for i in range(201):
    d = 10.0 * i
    ele = 100.0 if d <= 1000 else 100.0 + 0.05 * (d - 1000)
    pts.append(f'<trkpt lat="{45 + math.degrees(d / R):.8f}" lon="6"><ele>{ele:.2f}</ele></trkpt>')
open(sys.argv[1], "w").write(
    '<?xml version="1.0"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">'
    "<trk><name>Flat then climb</name><trkseg>\n" + "\n".join(pts) + "\n</trkseg></trk></gpx>\n")
PY

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 190 520 "Page shown: ride setup"
wait_for_log "$log" 0 "Routes loaded" 30 || fail "the routes were not loaded"
# The route card lies below the workouts: scroll the page down.
for _ in $(seq 1 15); do xdotool mousemove 720 600 click 5; done
shot route-list >/dev/null
click_for "${ROUTE_X:-300}" "${ROUTE_Y:-640}" "Route selected: Flat then climb"
from=$(log_mark "$log")
click_for "${RIDE_X:-93}" "${RIDE_Y:-860}" "Ride started: Flat then climb"
wait_for_log "$log" "$from" "Route ride: Flat then climb" 10 || fail "no route ride"
wait_for_log "$log" "$from" "Route: 1 km ridden" 300 || fail "the first km was not ridden"
shot route-ride 8 >/dev/null   # on the climb
wait_for_log "$log" "$from" "Ride file saved" 600 || fail "the ride was not stored"

fit=$(ls "$home/.config/Torvel/rides/"*.fit)
node "$root/tests/storage/fit/decode_fit.mjs" "$root/.cache/fitsdk/package" "$fit" >"$out/ride.json"
top=$(grep -o 'Grade sent: [-0-9.]*' "$log" | awk '{print $3}' | sort -g | tail -1)
echo "steepest grade sent to the trainer: $top % (5 % x $difficulty %)"
python3 -c "import sys; assert abs(float('$top') - 5 * $difficulty / 100) < 0.01, 'grade x difficulty'"
python3 - "$out/ride.json" "$difficulty" "$home/.config/Torvel/config.json" <<'PY'
import json, math, sys
f = json.load(open(sys.argv[1]))
difficulty = int(sys.argv[2]) / 100
config = json.load(open(sys.argv[3]))
rider = next(p for p in config["profiles"] if p["id"] == config["active_profile_id"])
s = f["sessions"][0]

# The speed model's physics, integrated finely apart from the program: dv/dt = (P/v - F)/m.
m, g, crr, cda, rho = rider["weight_kg"] + 8.0, 9.80665, 0.004, 0.32, 1.225
def seconds(parts):
    t, v, x, h = 0.0, 0.0, 0.0, 0.001
    for length, watts, grade in parts:
        b = math.atan(grade)
        end = x + length
        while x < end:
            f_res = m * g * (crr * math.cos(b) + math.sin(b)) + 0.5 * rho * cda * v * v
            e = 0.5 * m * v * v + (watts - v * f_res) * h
            v = math.sqrt(max(0.0, 2 * e / m))
            x += v * h
            t += h
    return t
paper = seconds([(1000, 150, 0.0), (1000, 150 + 15 * 5 * difficulty, 0.05)])
ridden = s["totalTimerTime"]
print(f"distance {s['totalDistance']} m (route 2000 m); time {ridden:.0f} s, on paper {paper:.0f} s"
      f" ({(ridden - paper) / paper:+.1%}); ascent {s['totalAscent']} m, descent {s['totalDescent']} m;"
      f" sub sport {s['subSport']}")
assert abs(s["totalDistance"] - 2000) <= 1, "the ride's distance is not the route's"
assert abs(ridden - paper) <= 0.03 * paper, "the time is more than 3 % from the paper figure"
assert s["subSport"] == "virtualActivity"
recs = [r for r in f["records"] if r["positionLat"] is not None]
assert len(recs) == len(f["records"]), "records without a position"
for r in recs[:: max(1, len(recs) // 12)]:
    d = r["distance"]
    lat = r["positionLat"] * 180 / 2**31
    along = math.radians(lat - 45) * 6371000
    ele = 100 if d <= 980 else 100 + 0.05 * (d - 1000) if d >= 1020 else None
    print(f"  {d:7.1f} m: {lat:.6f} N ({along:7.1f} m along), altitude {r['enhancedAltitude']} m, grade {r['grade']} %")
    assert abs(along - d) <= 2, "the position does not follow the route"
    if ele is not None:
        assert abs(r["enhancedAltitude"] - ele) <= 0.5, "the altitude does not follow the route"
print("route-demo: the ride's distance and time are the route's and the speed model's")
PY
