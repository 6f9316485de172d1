#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer rides the same route twice: 500 m flat
# then 1 km at 5 % (a GPX put in the settings folder's routes). The simulated rider pushes
# 150 W + 15 W per percent of the grade the trainer is sent, so the first ride goes at trainer
# difficulty 50 % (187.5 W on the climb) and, after a restart with 100 % in config.json, the
# second at 225 W on the climb: level with its ghost on the flat, then ahead. The gap logged at
# 1 km and the one the stored splits give at 1400 m must be those worked out here from the
# speed model's physics (the rider's weight + the bike's 8 kg, from rest). Picture: the ride
# screen with the ghost, at 1 km of the second ride.
#   scripts/ghost-demo.sh [output folder]      (default build/ghost-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/ghost-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
config="$home/.config/Torvel/config.json"
set_difficulty() {
  python3 - "$config" "$1" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["route_difficulty_pct"] = int(sys.argv[2])
json.dump(config, open(sys.argv[1], "w"), indent=2)
PY
}

routes="$home/.config/Torvel/routes"
mkdir -p "$routes"
# Due north from 45° N 6° E: 500 m at 100 m, then up to 150 m over the next km; a point every 10 m.
python3 - "$routes/flat_then_climb.gpx" <<'PY'
import math, sys
R = 6371000.0
pts = []
for i in range(151):
    d = 10.0 * i
    ele = 100.0 if d <= 500 else 100.0 + 0.05 * (d - 500)
    pts.append(f'<trkpt lat="{45 + math.degrees(d / R):.8f}" lon="6"><ele>{ele:.2f}</ele></trkpt>')
open(sys.argv[1], "w").write(
    '<?xml version="1.0"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">'
    "<trk><name>Climb again</name><trkseg>\n" + "\n".join(pts) + "\n</trkseg></trk></gpx>\n")
PY

# From the home page of a fresh start: Ride, the route, Ride Route; waits for the ride's start.
ride_the_route() {
  local from
  wait_for_saved_devices "$log" "$TORVEL_LOG_FROM" || fail "the saved devices did not connect"
  click_for 190 520 "Page shown: ride setup"
  wait_for_log "$log" "$TORVEL_LOG_FROM" "Routes loaded" 30 || fail "the routes were not loaded"
  # The route card lies below the workouts: scroll the page down.
  for _ in $(seq 1 15); do xdotool mousemove 720 600 click 5; done
  click_for "${ROUTE_X:-300}" "${ROUTE_Y:-640}" "Route selected: Climb again"
  from=$(log_mark "$log")
  click_for "${RIDE_X:-93}" "${RIDE_Y:-860}" "Ride started: Climb again"
  wait_for_log "$log" "$from" "Route ride: Climb again" 10 || fail "no route ride"
}

start_xvfb
: >"$log"
set_difficulty 50
launch_torvel "$home" "$log"
ride_the_route
first=$(log_mark "$log")
wait_for_log "$log" "$first" "Ride file saved" 900 || fail "the first ride was not stored"
if tail -n +"$first" "$log" | grep -q "Ghost:"; then fail "a ghost on the first ride"; fi

# The window closed like a rider would, then a harder trainer for the second ride.
kill -TERM "$TORVEL_PID"
wait "$TORVEL_PID" || true
TORVEL_PID=
set_difficulty 100
launch_torvel "$home" "$log"
ride_the_route
second=$(log_mark "$log")
wait_for_log "$log" "$TORVEL_LOG_FROM" "Ghost: racing an earlier ride of Climb again" 5 ||
  fail "the second ride races no ghost"
wait_for_log "$log" "$second" "Ghost: " 600 || fail "no gap to the ghost at 1 km"
shot ghost-ride >/dev/null
wait_for_log "$log" "$second" "Ride file saved" 900 || fail "the second ride was not stored"

grep -o 'Ghost: .*' "$log"
python3 - "$log" "$second" "$config" "$home/.config/Torvel/ride_analysis.json" <<'PY'
import json, math, re, sys
lines = open(sys.argv[1]).read().splitlines()[int(sys.argv[2]):]
config = json.load(open(sys.argv[3]))
rider = next(p for p in config["profiles"] if p["id"] == config["active_profile_id"])
rides = json.load(open(sys.argv[4]))["rides"]

# The speed model's physics, integrated finely apart from the program: dv/dt = (P/v - F)/m.
m, g, crr, cda, rho = rider["weight_kg"] + 8.0, 9.80665, 0.004, 0.32, 1.225
def seconds_at(parts, marks):
    t, v, x, h, out = 0.0, 0.0, 0.0, 0.001, {}
    for length, watts, grade in parts:
        b = math.atan(grade)
        end = x + length
        while x < end:
            f_res = m * g * (crr * math.cos(b) + math.sin(b)) + 0.5 * rho * cda * v * v
            e = 0.5 * m * v * v + (watts - v * f_res) * h
            v = math.sqrt(max(0.0, 2 * e / m))
            x += v * h
            t += h
            for mark in marks:
                out.setdefault(mark, t) if x >= mark else None
    return out
# The route measures a hair under 1500 m on the sphere: its last 100-m mark is 1400 m.
marks = [1000, 1400]
first = seconds_at([(500, 150, 0.0), (1000, 150 + 15 * 5 * 0.5, 0.05)], marks)
second = seconds_at([(500, 150, 0.0), (1000, 150 + 15 * 5 * 1.0, 0.05)], marks)
paper = {k: first[k] - second[k] for k in marks}

logged = [re.search(r"Ghost: (\d+) s (ahead|behind) at (\d+) m", l) for l in lines]
logged = [x for x in logged if x]
assert logged, "no gap logged"
gap = int(logged[0].group(1)) * (1 if logged[0].group(2) == "ahead" else -1)
at = int(logged[0].group(3))
print(f"logged at {at} m: {gap:+d} s; on paper at 1000 m: {paper[1000]:+.1f} s")
assert 1000 <= at <= 1010, "the gap was not logged at the first kilometre"
assert abs(gap - paper[1000]) <= max(2.0, 0.15 * paper[1000]), "the gap at 1 km is not the paper's"

routes = [r["route"] for r in rides.values() if r.get("route")]
assert len(routes) == 2, f"{len(routes)} rides kept splits, not 2"
assert routes[0]["digest"] == routes[1]["digest"], "two digests for one route"
assert all(len(r["splits"]) == 14 for r in routes), "not 14 splits to 1400 m"
slow, fast = sorted(r["splits"][-1] for r in routes)[::-1]
end_gap = slow - fast
print(f"at 1400 m from the stored splits: {end_gap:+.1f} s ahead; on paper {paper[1400]:+.1f} s"
      f" (first ride {slow:.0f} s, paper {first[1400]:.0f} s; second {fast:.0f} s, paper {second[1400]:.0f} s)")
assert abs(end_gap - paper[1400]) <= max(2.0, 0.15 * paper[1400]), "the gap at 1400 m is not the paper's"
print("ghost-demo: the second ride is ahead of the first by what the physics says")
PY
