#!/usr/bin/env bash
# The real program under Xvfb with the simulated devices, heard through a private PulseAudio
# server: "Watts Steps" (1 min at 150 W, then 1 min at 220 W, a .erg file in the settings
# folder) ridden to its end. Three 880 Hz tones a second apart must count into the second
# step and three more into the end, 60 s later; then Coach sound is switched off in the
# configuration and a second ride must be silent.
#   scripts/sound-demo.sh [output folder]      (default build/sound-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/sound-demo}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/scripts/sim-session.sh"
. "$root/tests/sound/pulse_server.sh"
pulse_dir=$(mktemp -d)
trap 'stop_private_pulse; rm -rf "$pulse_dir"; cleanup' EXIT

workouts="$home/.config/Torvel/workouts"
mkdir -p "$workouts"
printf '%s\r\n' '[COURSE HEADER]' 'VERSION = 2' 'UNITS = ENGLISH' \
  'DESCRIPTION = Two steps in watts' 'FILE NAME = Watts Steps' 'MINUTES WATTS' \
  '[END COURSE HEADER]' '[COURSE DATA]' '0.00	150' '1.00	150' '1.00	220' '2.00	220' \
  '[END COURSE DATA]' >"$workouts/watts_steps.erg"

start_private_pulse "$pulse_dir"
start_xvfb

# Rides Watts Steps to its end while the sink is recorded into $1.
ride_heard() {
  local from
  : >"$log"
  record_private_pulse "$1" || fail "the recorder did not start"
  launch_torvel "$home" "$log" || fail "no window titled Torvel"
  wait_for_saved_devices "$log" || fail "the saved devices did not connect"
  click_for 190 520 "Page shown: ride setup"                  # Ride
  shot ride-setup
  click_for 120 496 "Workout selected: Watts Steps"
  from=$(log_mark "$log")
  click_for 600 615 "Ride started: Watts Steps"               # Start Workout
  shot "$(basename "$1" .raw)-riding" 50
  wait_for_log "$log" "$from" "Ride file saved" 180 || fail "the ride was not stored"
  kill "$TORVEL_PID"; wait "$TORVEL_PID" 2>/dev/null || true; TORVEL_PID=""
  kill "$PAREC_PID"; wait "$PAREC_PID" 2>/dev/null || true; PAREC_PID=""
  grep -q "No sound" "$log" && fail "the program found no sound server"
  true
}

ride_heard "$out/with-sound.raw"
python3 "$root/tests/sound/heard_sounds.py" "$out/with-sound.raw" >"$out/with-sound.json"
python3 - "$out/with-sound.json" <<'PY'
import json, sys
sounds = [json.loads(line) for line in open(sys.argv[1])]
tones = [s for s in sounds if abs(s["hz"] - 880) < 15 and s["secs"] < 0.14]
print("heard", [(round(s["at"], 2), round(s["secs"], 3), round(s["hz"])) for s in sounds])
assert len(tones) == 6, f"six countdown tones, heard {len(tones)}"
at = [t["at"] - tones[0]["at"] for t in tones]
# 57, 58, 59 s into the ride, then 117, 118, 119 s.
for got, want in zip(at, [0, 1, 2, 60, 61, 62]):
    assert abs(got - want) < 0.15, f"tones at {at}"
print("countdown heard at", [round(a, 2) for a in at], "s after the first")
PY

python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["coach_sound"] = False
json.dump(config, open(path, "w"), indent=2)
PY
ride_heard "$out/coach-sound-off.raw"
[ -z "$(python3 "$root/tests/sound/heard_sounds.py" "$out/coach-sound-off.raw")" ] ||
  fail "Coach sound is off, yet something was heard"
echo "Coach sound off: silence"
