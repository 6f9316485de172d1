# Sourced by the smoke scripts that ride: the real program with the simulated trainer and
# strap in a home of the caller's, a free ride started by clicks, and the FIT check.
# Needs xvfb.sh sourced and DISPLAY set.

# The start both riding checks share: the log $1 (emptied), a home with the simulated riders
# ($home), a `fail` that prints the log, Xvfb, and the program started in that home ($pid). On
# exit the program (while $pid is set) is killed, Xvfb stopped and the home removed.
start_ride_check() {
  log=$1
  mkdir -p "$(dirname "$log")"
  : >"$log"
  home=$(make_sim_home)
  pid=""
  trap end_ride_check EXIT
  start_xvfb
  launch_torvel "$home" "$log" || fail "no window"
  pid=$TORVEL_PID
}
end_ride_check() { [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
fail() { echo "FAIL: $*"; cat "${log:-${TORVEL_LOG:-/dev/null}}"; exit 1; }

# The one stored ride's FIT file in the configuration folder $1 decodes, with a record for
# each of the ride's seconds.
check_stored_ride_file() {
  local dir=$1 secs
  secs=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["duration_secs"])' "$dir/ride_history.json")
  check_fit_files "$secs" "$dir"/rides/*.fit || fail "the FIT file does not decode"
}

# Starts the program in $1 (a home holding the simulated riders' configuration) with its log
# in $2 (appended to); sets TORVEL_PID, TORVEL_LOG and TORVEL_LOG_FROM (where this run's lines
# begin in it).
# SIM_DEVICES may plan the simulated devices' drops (e.g. sim:trainer@25+4).
launch_torvel() {
  local home=$1 log=$2
  TORVEL_LOG=$log
  TORVEL_LOG_FROM=$(log_mark "$log" 2>/dev/null || echo 0)
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE="${SIM_DEVICES:-sim}" TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
    "$torvel" >>"$log" 2>&1 &
  TORVEL_PID=$!
  wait_for_window Torvel >/dev/null
}

# A home whose configuration names the simulated trainer and strap as saved devices.
make_sim_home() {
  local home
  home=$(mktemp -d)
  mkdir -p "$home/.config/Torvel"
  cp "$source_dir/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"
  echo "$home"
}

# From the home page of the program started by launch_torvel: once the saved devices are
# back, Ride, then Start Free Ride (1440 x 900 window at the screen's corner), each click once
# the log shows the one before took. Fails when one of them does not come.
start_free_ride() {
  local log=${TORVEL_LOG:?launch_torvel first}
  wait_for_saved_devices "$log" "${TORVEL_LOG_FROM:-0}" || fail "the saved devices did not connect"
  click_until "$log" 190 520 "Page shown: ride setup" || fail "no ride setup page"  # Ride
  click_until "$log" 100 213 "Ride started: Free Ride" || fail "the free ride did not start"
}

# End Ride on the ride bar (at $1,$2: 795,864 on a free ride, 1019,864 on a workout), then
# "End ride" with Enter once the question is there.
end_ride() {
  click_until "${TORVEL_LOG:?launch_torvel first}" "${1:-795}" "${2:-864}" \
    "Asked whether to end the ride" || fail "End Ride did not ask"
  xdotool key Return
}

# Checks every FIT file given with the FIT SDK's decoder when it is at hand (fetched by the
# test setup); prints each session. Fails when one does not decode cleanly or its record
# count is not $1.
check_fit_files() {
  local records=$1; shift
  local sdk="$source_dir/.cache/fitsdk/package" f
  [ -f "$sdk/src/index.js" ] || { echo "note: FIT SDK not fetched, decoding skipped"; return 0; }
  for f in "$@"; do
    node "$source_dir/tests/storage/fit/decode_fit.mjs" "$sdk" "$f" | python3 -c '
import json, sys
f = json.load(sys.stdin)
assert f["integrity"] and not f["errors"], (f["integrity"], f["errors"])
want = int(sys.argv[1])
assert want < 0 or len(f["records"]) == want, (len(f["records"]), want)
print("FIT session:", json.dumps(f["sessions"][0]))
print("records:", len(f["records"]))' "$records" || return 1
  done
}
