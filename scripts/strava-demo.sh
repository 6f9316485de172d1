#!/usr/bin/env bash
# The real program under Xvfb with the simulated trainer and strap, connected to a loopback
# stand-in of Strava (tests/support/strava/strava_server.py) through the rider's own
# application: the Client ID and Client Secret typed in Settings, Connect, and a fake
# `xdg-open` that follows the authorization link as a browser would (the stand-in sends it on
# to Torvel's redirect with a code and the state). "Connected as …" shows, a 40 s free ride
# goes up to Strava once, and its page offers "View on Strava". No secret reaches a file
# Torvel wrote or its log.
#   scripts/strava-demo.sh [output folder]      (default build/strava-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/strava-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
client_secret=0dd5ecret0fAR1dersOwnStravaApp000000000

# The stand-in: the token it gives, an upload still processing, then the activity.
strava=$(mktemp -d)
coproc STANDIN { exec python3 "$root/tests/support/strava/strava_server.py" "$strava"; }
read -r ready port <&"${STANDIN[0]}"
[ "$ready" = READY ] || fail "the Strava stand-in did not start"
python3 - "$strava/answers.json" <<'PY'
import json, sys
token = {"token_type": "Bearer", "expires_at": 4102444800, "expires_in": 21600,
         "refresh_token": "re7re5hT0kenOfTheDemo000000000000000000b",
         "access_token": "acce55T0kenOfTheDemo00000000000000000000a",
         "athlete": {"id": 134815, "firstname": "Marianne", "lastname": "Teutenberg"}}
def upload(activity, status=200):
    return {"status": status, "body": json.dumps({
        "id": 16486788, "id_str": "16486788", "external_id": "ride.fit", "error": None,
        "status": "Your activity is ready." if activity else "Your activity is still being processed.",
        "activity_id": activity})}
json.dump({"token": [{"status": 200, "body": json.dumps(token)}],
           "upload": [upload(None, 201)], "status": [upload(None), upload(8123456789)]},
          open(sys.argv[1], "w"))
PY

# The fake browser: follows the authorization link (the stand-in's 302 to Torvel's redirect)
# and notes every link it was asked to open.
bin="$strava/bin"
mkdir -p "$bin"
cat >"$bin/xdg-open" <<SH
#!/bin/sh
echo "\$1" >>"$out/opened.txt"
case "\$1" in
  https://127.0.0.1:$port/oauth/authorize\?*)
    curl -sS --max-time 20 --cacert "$strava/ca.pem" -L -o "$out/redirect-page.html" "\$1" ;;
esac
SH
chmod +x "$bin/xdg-open"
: >"$out/opened.txt"

cleanup_demo() { kill "$STANDIN_PID" 2>/dev/null; rm -rf "$strava"; cleanup; }
trap cleanup_demo EXIT

start_xvfb
: >"$log"
PATH="$bin:$PATH" TORVEL_STRAVA_URL="https://127.0.0.1:$port" TORVEL_STRAVA_CA_FILE="$strava/ca.pem" \
  launch_torvel "$home" "$log"
wait_for_saved_devices "$log" || fail "the saved devices did not connect"
click_for 407 21 "Page shown: settings"
xdotool mousemove 700 600
for _ in $(seq 1 ${SCROLLS:-40}); do xdotool click 5; done
shot settings-strava >/dev/null

# The rider's own application, typed into the card, then Connect (the card's place once the
# page is scrolled to its end).
click 207 565; xdotool type --delay 40 18532
click 207 621; xdotool type --delay 40 "$client_secret"
shot strava-typed 0.5 >/dev/null
click_for 100 678 "Waiting for Strava's answer in the browser"
wait_for_log "$log" 0 "Connected to Strava as Marianne Teutenberg" 60 || fail "Strava did not connect"
shot strava-connected >/dev/null
grep -q "Torvel is connected to Strava" "$out/redirect-page.html" || fail "the browser got no answer page"

# A free ride of 40 s: its first checkpoint comes at 30 s of riding.
click_for 178 21 "Page shown: home"
start_free_ride
started=$(date +%s)
wait_for_file() { local i; for i in $(seq 1 600); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }
wait_for_file "$home/.config/Torvel/ride_in_progress.jsonl" || fail "no checkpoint after 30 s"
until [ $(($(date +%s) - started)) -ge 41 ]; do sleep 0.2; done
from=$(log_mark "$log")
end_ride
wait_for_log "$log" "$from" "Ride file saved" 60 || fail "the ride was not stored"
wait_for_log "$log" "$from" "uploaded to Strava" 60 || fail "the ride did not go up to Strava"

click_for 254 21 "Page shown: history"
shot history >/dev/null
click_for 110 520 "Page shown: ride detail"
shot ride-page >/dev/null
click 1171 84   # View on Strava
for _ in $(seq 1 100); do grep -q "/activities/" "$out/opened.txt" && break; sleep 0.1; done

python3 - "$strava" "$home" "$log" "$out/opened.txt" "$client_secret" <<'PY'
import glob, json, os, sys
strava, home, log, opened, secret = sys.argv[1:]
requests = [json.load(open(f)) for f in sorted(glob.glob(strava + "/requests/*.json"))]
uploads = [r for r in requests if r["method"] == "POST" and r["path"] == "/api/v3/uploads"]
assert len(uploads) == 1, f"{len(uploads)} uploads"
fields = {p["name"]: open(p["file"], "rb").read() for p in uploads[0]["parts"]}
assert fields["trainer"] == b"1" and fields["data_type"] == b"fit", fields.keys()
print("upload:", {k: (v.decode() if k != "file" else f"{len(v)} bytes") for k, v in fields.items()})
token = [r for r in requests if r["path"] == "/oauth/token"]
assert token and token[0]["form"]["client_secret"] == secret and token[0]["form"]["client_id"] == "18532"
ride = json.load(open(home + "/.config/Torvel/ride_history.json"))
ride = ride[0] if isinstance(ride, list) else ride["rides"][0]
print("ride:", ride["id"], ride["duration_secs"], "s")
assert 39 <= ride["duration_secs"] <= 45, ride["duration_secs"]
assert fields["external_id"].decode() == ride["id"]
queue = json.load(open(home + "/.config/Torvel/upload_queue.json"))
state = queue["uploads"][0]["services"]["strava"]
assert state["state"] == "uploaded" and state["activity_id"] == "8123456789", state
links = open(opened).read().split()
assert "https://www.strava.com/activities/8123456789" in links, links
for what in (secret, "acce55T0kenOfTheDemo00000000000000000000a", "re7re5hT0kenOfTheDemo000000000000000000b"):
    for root, _, files in os.walk(home):
        for f in files:
            assert what.encode() not in open(os.path.join(root, f), "rb").read(), (what, f)
    assert what not in open(log).read(), what
print("strava-demo: connected, the 40 s ride went up once, View on Strava opens its activity")
PY
