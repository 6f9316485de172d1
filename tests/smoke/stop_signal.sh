#!/usr/bin/env bash
# A stop signal in the middle of a ride ends the program like a closed window: the real
# program under Xvfb with the simulated trainer and strap starts a free ride by clicks, rides
# for 35 s, gets SIGTERM, and must exit 0 having stored the ride, its FIT file and the
# configuration. With the FIT SDK's decoder at hand the file's session is printed.
set -euo pipefail
torvel=$1 source_dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"

mkdir -p "$out"
home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$out/stop_signal.log"; exit 1; }

mkdir -p "$home/.config/Torvel"
cp "$source_dir/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"
start_xvfb
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE=sim TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >"$out/stop_signal.log" 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null || fail "no window"
sleep 3                                              # the saved devices reconnect
xdotool mousemove 190 520 click 1; sleep 1           # Ride
xdotool mousemove 100 213 click 1; sleep 1           # Start Free Ride
grep -q "Ride started\|Free Ride" "$out/stop_signal.log" || true
sleep 35
kill -TERM "$pid"
status=0
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after SIGTERM"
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
print("stored:", rides[0]["duration_secs"], "s,", rides[0]["avg_power_w"], "W avg,", fits[0])
PY
sdk="$source_dir/.cache/fitsdk/package"
if [ -f "$sdk/src/index.js" ]; then
  node "$source_dir/tests/storage/fit/decode_fit.mjs" "$sdk" "$dir"/rides/*.fit |
    python3 -c 'import json,sys; f=json.load(sys.stdin); assert f["integrity"] and not f["errors"]; print("FIT session:", json.dumps(f["sessions"][0])); print("records:", len(f["records"]))'
fi
grep -q "Ride file saved" "$out/stop_signal.log" || fail "no ride file in the log"
echo "ok"
