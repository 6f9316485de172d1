#!/usr/bin/env bash
# A ride killed mid-way (kill -9, no chance to store anything) is recovered at the next
# start: the real program under Xvfb with the simulated devices rides a free ride for 95 s,
# is killed, and is started again. The history must then hold one ride of 60 to 95 s, with
# one FIT file whose records are its riding seconds, and the checkpoint must be gone.
set -euo pipefail
torvel=$1 source_dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
. "$here/ride.sh"

start_ride_check "$out/kill_recovery.log"
start_free_ride
sleep 95
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
dir="$home/.config/Torvel"
[ -e "$dir/ride_in_progress.jsonl" ] || fail "no checkpoint after 95 s of riding"
[ ! -e "$dir/ride_history.json" ] || [ "$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$dir/ride_history.json")" = 0 ] ||
  fail "a ride was stored before the kill"

echo "== started again" >>"$log"
from=$(log_mark "$log")
launch_torvel "$home" "$log" || fail "no window after the kill"
pid=$TORVEL_PID
wait_for_log "$log" "$from" "Recovered an unfinished ride from" || fail "no recovery in the log"
wait_for_log "$log" "$from" "Page shown: home" || fail "no home page after the recovery"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status"
grep -q "Recovered an unfinished ride from" "$log" || fail "no recovery in the log"

python3 - "$dir" <<'PY' || fail "what was recovered is wrong"
import json, sys, os
d = sys.argv[1]
rides = json.load(open(os.path.join(d, "ride_history.json")))
assert len(rides) == 1, rides
assert 60 <= rides[0]["duration_secs"] <= 95, rides[0]["duration_secs"]
assert rides[0]["avg_power_w"] > 0, rides[0]
fits = os.listdir(os.path.join(d, "rides"))
assert len(fits) == 1 and fits[0].endswith("_Free_Ride.fit"), fits
assert not os.path.exists(os.path.join(d, "ride_in_progress.jsonl")), "checkpoint left behind"
print("recovered:", rides[0]["duration_secs"], "s,", rides[0]["avg_power_w"], "W avg,", fits[0])
PY
check_stored_ride_file "$dir"
echo "ok"
