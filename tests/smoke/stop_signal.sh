#!/usr/bin/env bash
# A stop signal in the middle of a ride ends the program like a closed window: the real
# program under Xvfb with the simulated trainer and strap starts a free ride by clicks, rides
# for 35 s, gets SIGTERM, and must exit 0 having stored the ride, its FIT file and the
# configuration. With the FIT SDK's decoder at hand the file's session is printed.
set -euo pipefail
torvel=$1 source_dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
. "$here/ride.sh"

start_ride_check "$out/stop_signal.log"
start_free_ride
sleep 36
kill -TERM "$pid"
status=0
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 60 s after SIGTERM"
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status"

dir="$home/.config/Torvel"
python3 - "$dir" <<'PY' || fail "what was stored is wrong"
import json, sys, os
d = sys.argv[1]
rides = json.load(open(os.path.join(d, "ride_history.json")))
assert len(rides) == 1, rides
assert 30 <= rides[0]["duration_secs"] <= 45, rides[0]["duration_secs"]
assert rides[0]["title"] == "Free Ride", rides[0]["title"]
json.load(open(os.path.join(d, "config.json")))
fits = os.listdir(os.path.join(d, "rides"))
assert len(fits) == 1 and fits[0].endswith("_Free_Ride.fit"), fits
assert not os.path.exists(os.path.join(d, "ride_in_progress.jsonl")), "checkpoint left behind"
print("stored:", rides[0]["duration_secs"], "s,", rides[0]["avg_power_w"], "W avg,", fits[0])
PY
check_stored_ride_file "$dir"
grep -q "Ride file saved" "$log" || fail "no ride file in the log"
echo "ok"
