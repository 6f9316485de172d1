#!/usr/bin/env bash
# Plays the ride sounds into a private PulseAudio server with a null sink, records the sink's
# monitor, and checks what was heard: three 880 Hz tones a second apart, then a coach cue.
#   private_pulse.sh TEST_BINARY
set -euo pipefail
binary=$1
command -v pulseaudio >/dev/null || { echo "pulseaudio missing"; exit 77; }
command -v parec >/dev/null || { echo "parec missing"; exit 77; }
home=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
socket=$home/pulse.sock
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$home/pulse.log" \
  --load="module-null-sink sink_name=torvel_test" \
  --load="module-native-protocol-unix socket=$socket auth-anonymous=1" &
pids+=($!)
export PULSE_SERVER=unix:$socket
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null
parec -d torvel_test.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 >"$home/heard.raw" &
pids+=($!)
# The recorder is up once its stream shows on the server.
for _ in $(seq 100); do pactl list short source-outputs | grep -q . && break; sleep 0.1; done
TORVEL_TEST_PULSE=1 timeout 60 "$binary" --gtest_filter='PulsePlayer.PlaysTheCountdown*'
# Let the last sound through the monitor before the recorder stops.
for _ in $(seq 50); do
  [ "$(stat -c %s "$home/heard.raw")" -gt $((44100 * 2 * 3)) ] && break; sleep 0.1
done
sleep 0.5
kill "${pids[1]}"
python3 - "$home/heard.raw" <<'PY'
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
rate = 44100
# Sounds: runs of samples above a threshold, closer than 20 ms joined into one.
bursts, start, last = [], None, None
for i, s in enumerate(samples):
    if abs(s) > 2000:
        if start is None or i - last > rate // 50:
            if start is not None: bursts.append((start, last))
            start = i
        last = i
if start is not None: bursts.append((start, last))
def pitch(a, b):
    part = samples[a:b]
    rising = sum(1 for i in range(1, len(part)) if part[i - 1] < 0 <= part[i])
    return rising / (len(part) / rate)
print("heard", [(round(a / rate, 3), round((b - a) / rate, 3), round(pitch(a, b))) for a, b in bursts])
assert len(bursts) == 4, f"expected 4 sounds, heard {len(bursts)}"
a, b = bursts[3]
assert 0.18 <= (b - a) / rate <= 0.23, "a coach cue lasts 210 ms"
for a, b in bursts[:3]:
    assert 0.09 <= (b - a) / rate <= 0.13, "a countdown tone lasts 120 ms"
    assert abs(pitch(a, b) - 880) < 15, "a countdown tone is 880 Hz"
gaps = [(bursts[i + 1][0] - bursts[i][0]) / rate for i in range(3)]
assert all(0.9 < g < 1.1 for g in gaps), f"a second apart: {gaps}"
print("ok")
PY
