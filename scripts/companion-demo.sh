#!/usr/bin/env bash
# The real program under Xvfb with the companion server on and the simulated trainer and
# strap: a free ride started by clicks, watched and driven by a phone played by
# scripts/companion_phone.py (python3-websockets on 127.0.0.1:9377), with a picture of the
# ride screen paused from the phone. The phone is allowed on the desktop first.
#   scripts/companion-demo.sh [output folder]      (default build/companion-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/companion-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
# The saved riders' configuration with the companion on (its default for a new rider).
enable_companion

start_xvfb
: >"$log"
launch_torvel "$home" "$log"
wait_for_log "$log" 0 "Companion server listening" || fail "no companion server"
"$root/scripts/companion_phone.py" 9377 >"$out/phone.log" 2>&1 &
phone=$!
# The desktop asks whether to let the phone in: a picture of the question, then Allow.
wait_for_log "$log" 0 "may pair" || fail "the phone was not asked about"
shot pairing-asked 1 >/dev/null
click_for 655 131 "allowed"
start_free_ride
# The phone pauses the ride once it has run 35 s; the picture is taken in that pause.
for _ in $(seq 1 120); do
  grep -q "^paused at" "$out/phone.log" && break
  sleep 0.5
done
shot paused-from-phone 1 >/dev/null
wait "$phone" || { cat "$out/phone.log"; echo "companion-demo: the phone's checks failed" >&2; exit 1; }
cat "$out/phone.log"
grep -E "Companion (server|client)" "$out/torvel.log" || true
echo "pictures: $out/pairing-asked.png $out/paused-from-phone.png"
