#!/usr/bin/env bash
# Plays the ride sounds into a private PulseAudio server with a null sink, records the sink's
# monitor, and checks what was heard: three 880 Hz tones a second apart, then a coach cue.
#   private_pulse.sh TEST_BINARY
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v pulseaudio >/dev/null || { echo "pulseaudio missing"; exit 77; }
command -v parec >/dev/null || { echo "parec missing"; exit 77; }
. "$here/pulse_server.sh"
dir=$(mktemp -d)
trap 'stop_private_pulse; rm -rf "$dir"' EXIT
start_private_pulse "$dir"
record_private_pulse "$dir/heard.raw"
TORVEL_TEST_PULSE=1 timeout 60 "$binary" --gtest_filter='PulsePlayer.PlaysTheCountdown*'
# Let the last sound through the monitor before the recorder stops.
for _ in $(seq 50); do
  [ "$(stat -c %s "$dir/heard.raw")" -gt $((44100 * 2 * 4)) ] && break; sleep 0.1
done
sleep 0.5
stop_private_pulse
python3 "$here/heard_sounds.py" "$dir/heard.raw" >"$dir/heard.json"
python3 - "$dir/heard.json" <<'PY'
import json, sys
sounds = [json.loads(line) for line in open(sys.argv[1])]
print("heard", [(round(s["at"], 3), round(s["secs"], 3), round(s["hz"])) for s in sounds])
assert len(sounds) == 4, f"expected 4 sounds, heard {len(sounds)}"
for s in sounds[:3]:
    assert 0.09 <= s["secs"] <= 0.13, "a countdown tone lasts 120 ms"
    assert abs(s["hz"] - 880) < 15, "a countdown tone is 880 Hz"
gaps = [sounds[i + 1]["at"] - sounds[i]["at"] for i in range(3)]
assert all(0.9 < g < 1.1 for g in gaps), f"a second apart: {gaps}"
assert 0.18 <= sounds[3]["secs"] <= 0.23, "a coach cue lasts 210 ms"
print("ok")
PY
