#!/usr/bin/env bash
# A rider links Torvel to intervals.icu and rides: the real program under Xvfb against a
# loopback HTTPS stand-in of the API (a CA of the test's own). The key is typed into Settings'
# card and connected; the ride setup lists the week's planned workouts; a free ride of 40 s is
# ended and must reach the server once, as a multipart POST with the ride's title and id and
# its FIT file, while the key appears in no file Torvel wrote and not in its log. Screenshots
# of the card and the planned list go to the output folder.
set -euo pipefail
torvel=$1 source_dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
. "$here/ride.sh"
key="k7TorvelSmokeKey42"

srv=$(mktemp -d)
mkfifo "$srv/stdin"
/usr/bin/python3 "$source_dir/tests/support/intervals/intervals_server.py" "$srv" \
  <"$srv/stdin" >"$srv/ready" 2>/dev/null &
srv_pid=$!
exec 5>"$srv/stdin"
stop_server() { exec 5>&-; kill "$srv_pid" 2>/dev/null || true; wait "$srv_pid" 2>/dev/null || true; rm -rf "$srv"; }
for _ in $(seq 1 300); do grep -q READY "$srv/ready" 2>/dev/null && break; sleep 0.2; done
port=$(awk '/READY/ {print $2}' "$srv/ready")
[ -n "$port" ] || { stop_server; echo "FAIL: the intervals.icu stand-in did not start"; exit 1; }
python3 - "$srv/answers.json" <<'PY'
import base64, datetime, json, sys
def zwo(name, minutes):
    return (f'<workout_file><name>{name}</name><workout><SteadyState Duration="{minutes * 60}" '
            'Power="0.88"/></workout></workout_file>')
today = datetime.date.today()
events = [{"id": 501 + i, "start_date_local": (today + datetime.timedelta(days=d)).isoformat() + "T00:00:00",
           "name": n, "type": "Ride", "workout_filename": "w.zwo",
           "workout_file_base64": base64.b64encode(zwo(n, m).encode()).decode()}
          for i, (d, n, m) in enumerate([(0, "Sweet Spot 2×20", 60), (2, "Über-Tempo — Zoë", 45)])]
json.dump({"athlete": [{"status": 200, "body": json.dumps({"id": "i4242", "name": "Ana Ribeiro"})}],
           "events": [{"status": 200, "body": json.dumps(events)}],
           "upload": [{"status": 200, "body": json.dumps({"id": "i777001"})}]},
          open(sys.argv[1], "w"))
PY

export TORVEL_INTERVALS_URL="https://127.0.0.1:$port" TORVEL_INTERVALS_CA_FILE="$srv/ca.pem"
# No Secret Service here (and none started on demand): the key is kept for the run.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$srv/no-bus"
start_ride_check "$out/intervals_upload.log"
trap 'end_ride_check; stop_server' EXIT
shot() { sleep 1; import -window root -crop 1440x900+0+0 "$out/$1.png"; }

wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_until "$log" 407 22 "Page shown: settings" || fail "no Settings page"
# The card sits near the page's end, under the devices and ride files: scroll all the way.
xdotool mousemove 720 500
for _ in $(seq 1 40); do xdotool click 5; done; sleep 0.5
xdotool mousemove 207 406 click 1; sleep 0.5          # API key (the Strava card below it)
xdotool type --delay 20 "$key"
click_until "$log" 469 407 "Planned workouts from intervals.icu: 2" ||  # Connect
  fail "not connected, or no planned workouts"
shot intervals_card
click_until "$log" 178 22 "Page shown: home" || fail "no home page"
click_until "$log" 190 520 "Page shown: ride setup" || fail "no ride setup page"
shot intervals_planned
click_until "$log" 100 213 "Ride started: Free Ride" || fail "the free ride did not start"
sleep 41
from=$(log_mark "$log")
end_ride
wait_for_log "$log" "$from" "Ride file saved" || fail "the ride was not stored"
wait_for_log "$log" "$from" "uploaded to intervals.icu" || fail "the ride was not uploaded"
dir="$home/.config/Torvel"
# The queue is saved just after the upload is logged.
for _ in $(seq 1 300); do grep -q '"state": "uploaded"' "$dir/upload_queue.json" 2>/dev/null && break; sleep 0.1; done

python3 - "$dir" "$srv" "$key" "$log" <<'PY' || fail "what reached the server is wrong"
import base64, glob, json, os, sys
d, srv, key, log = sys.argv[1:5]
rides = json.load(open(os.path.join(d, "ride_history.json")))
assert len(rides) == 1, rides
ride = rides[0]
requests = [json.load(open(f)) for f in sorted(glob.glob(os.path.join(srv, "requests", "*.json")))]
kinds = [(r["method"], r["path"]) for r in requests]
assert kinds.count(("GET", "/api/v1/athlete/0")) == 1, kinds
assert kinds.count(("GET", "/api/v1/athlete/0/events")) >= 1, kinds
posts = [r for r in requests if r["method"] == "POST"]
assert len(posts) == 1, kinds
post = posts[0]
assert post["path"] == "/api/v1/athlete/0/activities", post["path"]
assert post["query"] == "name=Free%20Ride&external_id=" + ride["id"], post["query"]
auth = "Basic " + base64.b64encode(("API_KEY:" + key).encode()).decode()
assert all(r["headers"]["authorization"] == auth for r in requests), "authentication"
assert post["headers"]["content-type"].startswith("multipart/form-data; boundary="), post["headers"]
[part] = post["parts"]
fits = glob.glob(os.path.join(d, "rides", "*.fit"))
assert len(fits) == 1, fits
assert part["name"] == "file" and part["filename"] == os.path.basename(fits[0]), part
assert open(part["file"], "rb").read() == open(fits[0], "rb").read(), "the file sent differs"
queue = json.load(open(os.path.join(d, "upload_queue.json")))["uploads"]
assert [(u["ride_id"], u["services"]["intervals.icu"]["state"],
         u["services"]["intervals.icu"]["activity_id"]) for u in queue] == [
    (ride["id"], "uploaded", "i777001")], queue
config = json.load(open(os.path.join(d, "config.json")))
assert config["profiles"][0]["intervals"] == {"connected": True, "auto_upload": True,
                                             "athlete_name": "Ana Ribeiro", "key_refused": False}
for root, _, files in os.walk(d):
    for f in files:
        assert key.encode() not in open(os.path.join(root, f), "rb").read(), f
assert key not in open(log, encoding="utf-8", errors="replace").read(), "the key is in the log"
print("uploaded:", ride["duration_secs"], "s,", post["query"], part["size"], "bytes")
PY
check_fit_files "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["duration_secs"])' "$dir/ride_history.json")" "$srv"/requests/*-0.bin || fail "the FIT file sent does not decode"
echo "ok"
