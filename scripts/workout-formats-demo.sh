#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices rides workouts from elsewhere: a .erg
# file (two steps in watts, with text cues) and a .mrc file (a ramp in percent of FTP) put
# in the settings folder's workouts, then "4x8 at 105" made in the workout builder. Each
# ride's file is decoded with the FIT SDK and its average power set beside the target worked
# out on paper; pictures of the picker, the rides and the builder go to the output folder.
#   scripts/workout-formats-demo.sh [output folder]      (default build/workout-formats)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/workout-formats}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"

workouts="$home/.config/Torvel/workouts"
mkdir -p "$workouts"
# 1 min at 150 W, then 1 min at 220 W, whatever the FTP; Windows line ends as many tools write.
printf '%s\r\n' '[COURSE HEADER]' 'VERSION = 2' 'UNITS = ENGLISH' \
  'DESCRIPTION = Two steps in watts' 'FILE NAME = Watts Steps' 'MINUTES WATTS' \
  '[END COURSE HEADER]' '[COURSE DATA]' '0.00	150' '1.00	150' '1.00	220' '2.00	220' \
  '[END COURSE DATA]' '[COURSE TEXT]' '5	Hold 150 W	10' '65	Now 220 W	10' \
  '[END COURSE TEXT]' >"$workouts/watts_steps.erg"
# 50 % rising to 100 % of FTP over 2 min: 125 W to 250 W for the rider's FTP of 250.
printf '%s\n' '[COURSE HEADER]' 'VERSION = 2' 'DESCRIPTION = A ramp in percent' \
  'FILE NAME = Percent Ramp' 'MINUTES PERCENT' '[END COURSE HEADER]' '[COURSE DATA]' \
  '0	50' '2	100' '[END COURSE DATA]' >"$workouts/percent_ramp.mrc"

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
rides="$home/.config/Torvel/rides"

# Home, unless it is the page shown already.
go_home() {
  [ "$(grep -o 'Page shown: .*' "$log" | tail -n 1)" = "Page shown: home" ] ||
    click_for 178 22 "Page shown: home"
}

# One workout from the picker, ridden to its end (2 min and a few seconds).
ride_workout() {  # name, picker row's y, picture name
  local from
  go_home
  click_for 190 520 "Page shown: ride setup"              # Ride
  click_for 120 "$2" "Workout selected: $1"; shot "$3-picked" 1
  from=$(log_mark "$log")
  click_for 600 615 "Ride started: $1"; sleep 64           # Start Workout
  shot "$3-riding" 1                     # the .erg file's text at 65 s shows for 3.5 s
  wait_for_log "$log" "$from" "Ride file saved" 180 || fail "$1 was not stored"
}
ride_workout "Watts Steps" 513 erg
ride_workout "Percent Ramp" 496 mrc

# The builder's first draft is warm-up, 4 × (8 min at 105 %, 2 min at 55 %), cool-down.
go_home
click_for 190 520 "Page shown: ride setup"
click_for 1331 350 "Page shown: workout builder"; shot builder-new 1   # New Workout
click 200 135; sleep 0.5                 # the name field
xdotool keydown ctrl keydown a; sleep 0.3; xdotool keyup a keyup ctrl; sleep 0.3; xdotool type --delay 50 "4x8 at 105"; shot builder-named 1
click_for 1395 84 "Page shown: ride setup"; shot builder-saved 1       # Save
from=$(log_mark "$log")
click_for 600 615 "Ride started: 4x8 at 105"; sleep 20  # Start Workout: it is selected
shot builder-riding 0; xdotool mousemove 720 700; shot builder-riding-later 20
end_ride 1019 864                        # End Ride, End ride
wait_for_log "$log" "$from" "Ride file saved" || fail "the builder's workout was not stored"

ls -1 "$rides"
sdk="$root/.cache/fitsdk/package"
for f in "$rides"/*.fit; do
  node "$root/tests/storage/fit/decode_fit.mjs" "$sdk" "$f" | python3 -c '
import json, sys
f = json.load(sys.stdin)
assert f["integrity"] and not f["errors"], f["errors"]
p = [r["power"] for r in f["records"] if r["power"] is not None]
def avg(xs): return sum(xs) / len(xs) if xs else float("nan")
print(sys.argv[1].rsplit("/", 1)[-1], "records", len(f["records"]), "avg", round(avg(p), 1),
      "0:05-1:00", round(avg(p[5:60]), 1), "1:05-2:00", round(avg(p[65:120]), 1),
      "session avg", f["sessions"][0]["avgPower"])
' "$f"
done
