#!/usr/bin/env bash
# Reliability of what Torvel stores when it is killed: the real program under Xvfb with the
# simulated devices is killed with kill -9 at random moments, run after run in the same
# home: while it starts (and recovers the last ride), in the middle of free rides (across
# their checkpoints), and right after "End Ride" (while the ride, its FIT file and the
# history are saved). After every kill each config.json, ride_history.json and FIT file
# must parse; at the end every ride that reached a checkpoint must be in the history.
#   scripts/kill-reliability.sh [runs] [lanes]     (default 200 runs in 3 parallel lanes)
# Needs a Release build (./test.sh makes one in build/test); TORVEL_BIN overrides it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-200}
lanes=${2:-3}
torvel=${TORVEL_BIN:-$root/build/test/src/torvel}
source_dir=$root
out=$root/build/kill-reliability
mkdir -p "$out"
rm -f "$out"/lane-*.txt

# Checks the files of one configuration folder after a kill; appends to the lane's report.
check_files() {
  python3 - "$1" "$2" <<'PY'
import json, os, sys
d, report = sys.argv[1], sys.argv[2]

def fit_ok(path):
    b = open(path, "rb").read()
    if len(b) < 14 or b[8:12] != b".FIT": return False
    size = b[0]
    data = int.from_bytes(b[4:8], "little")
    if len(b) != size + data + 2: return False
    table = [0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
             0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400]
    crc = 0
    for byte in b:
        for nibble in (byte & 0xF, byte >> 4):
            tmp = table[crc & 0xF]
            crc = (crc >> 4) & 0x0FFF
            crc = crc ^ tmp ^ table[nibble]
    return crc == 0

bad = []
checked = 0
for name in ("config.json", "ride_history.json"):
    p = os.path.join(d, name)
    if os.path.exists(p):
        checked += 1
        try: json.load(open(p))
        except Exception as e: bad.append(f"{name}: {e}")
rides = os.path.join(d, "rides")
fits = sorted(os.listdir(rides)) if os.path.isdir(rides) else []
for f in fits:
    if f.endswith(".fit"):
        checked += 1
        if not fit_ok(os.path.join(rides, f)): bad.append(f"{f}: does not parse")
# A checkpoint whose last whole summary lasted 30 s or more must come back as a ride.
expected = ""
cp = os.path.join(d, "ride_in_progress.jsonl")
if os.path.exists(cp):
    for line in open(cp, "rb").read().split(b"\n")[:-1]:
        try: o = json.loads(line)
        except Exception: break
        if "ride" in o and o["ride"]["duration_secs"] >= 30: expected = o["ride"]["id"]
history = []
hp = os.path.join(d, "ride_history.json")
if os.path.exists(hp):
    try: history = [r["id"] for r in json.load(open(hp))]
    except Exception: pass
with open(report, "a") as r:
    r.write(json.dumps({"checked": checked, "bad": bad, "expected": [expected] if expected else [],
                        "history": history}) + "\n")
PY
}

lane() {
  local n=$1 count=$2 report="$out/lane-$n.txt" home log pid mode wait_s
  . "$root/tests/smoke/xvfb.sh"
  . "$root/tests/smoke/ride.sh"
  home=$(make_sim_home)
  log="$out/lane-$n.log"
  : >"$log"
  # One lane at a time picks a free display number.
  sleep $(( (n - 1) * 3 ))
  start_xvfb
  local dir="$home/.config/Torvel"
  for i in $(seq 1 "$count"); do
    mode=$(( RANDOM % 10 ))
    if [ "$mode" -lt 2 ]; then
      # While it starts: loading, recovering the last ride, opening the window.
      ASAN_OPTIONS=detect_leaks=0 HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE=sim \
        TORVEL_UPDATE_URL="http://127.0.0.1:9/" "$torvel" >>"$log" 2>&1 &
      pid=$!
      sleep "$(python3 -c 'import random; print(round(random.uniform(0, 2.5), 3))')"
      mode=start
    else
      launch_torvel "$home" "$log" || true
      pid=$TORVEL_PID
      start_free_ride
      if [ "$mode" -lt 7 ]; then
        sleep "$(python3 -c 'import random; print(round(random.uniform(0, 70), 3))')"
        mode=ride
      else
        sleep "$(python3 -c 'import random; print(round(random.uniform(31, 45), 3))')"
        end_ride                            # End Ride, End ride
        sleep "$(python3 -c 'import random; print(round(random.uniform(0, 0.4), 3))')"
        mode=end
      fi
    fi
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "run $i: killed during $mode" >>"$log"
    check_files "$dir" "$report"
    echo "$mode" >>"$out/lane-$n.modes"
  done
  # One last start finds what the last kill left; then a clean stop.
  if launch_torvel "$home" "$log"; then
    # The start has recovered what the kill left once its first page is up.
    wait_for_log "$log" "$TORVEL_LOG_FROM" "Page shown: home" || echo "the last start showed no page" >>"$log"
    kill -TERM "$TORVEL_PID" 2>/dev/null || true
    wait "$TORVEL_PID" 2>/dev/null || true
  else
    echo "the last start failed" >>"$log"
  fi
  check_files "$dir" "$report"
  # Every FIT file once more through the FIT SDK's own decoder, when it is at hand.
  local fits=()
  shopt -s nullglob
  fits=("$dir"/rides/*.fit)
  shopt -u nullglob
  if [ "${#fits[@]}" = 0 ] || check_fit_files -1 "${fits[@]}" >"$out/lane-$n.sdk" 2>&1; then
    echo "sdk ok (${#fits[@]} files)" >>"$out/lane-$n.sdk"
  else
    echo "sdk FAILED" >>"$out/lane-$n.sdk"
  fi
  stop_xvfb
  rm -rf "$home"
}

rm -f "$out"/lane-*.modes
per_lane=$(( (runs + lanes - 1) / lanes ))
pids=()
for n in $(seq 1 "$lanes"); do
  lane "$n" "$per_lane" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

python3 - "$out" "$lanes" <<'PY'
import json, os, sys
out, lanes = sys.argv[1], int(sys.argv[2])
runs = checked = 0; bad = []; lost = []; expected_total = 0; modes = {}
for n in range(1, lanes + 1):
    lines = [json.loads(l) for l in open(os.path.join(out, f"lane-{n}.txt"))]
    for m in open(os.path.join(out, f"lane-{n}.modes")).read().split():
        modes[m] = modes.get(m, 0) + 1
    runs += len(lines) - 1
    expected = set(); seen = set()
    for entry in lines:
        checked += entry["checked"]; bad += entry["bad"]
        expected |= set(entry["expected"]); seen |= set(entry["history"])
    final = set(lines[-1]["history"])
    # Every ride that reached a checkpoint, and every ride the history ever held, is there.
    lost += sorted((expected | seen) - final)
    expected_total += len(expected | seen)
    sdk = open(os.path.join(out, f"lane-{n}.sdk")).read()
    if "sdk ok" not in sdk: bad.append(f"lane {n}: FIT SDK decode failed")
print(f"kills: {runs} ({', '.join(f'{k} {v}' for k, v in sorted(modes.items()))})")
print(f"files checked after the kills: {checked}, unreadable: {len(bad)}")
for b in bad: print("  ", b)
print(f"rides that reached a checkpoint or the history: {expected_total}, lost: {len(lost)}")
sys.exit(1 if bad or lost else 0)
PY
