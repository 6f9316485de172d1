# Sourced: a private PulseAudio server with one null sink ("torvel_test"), for whoever wants to
# hear what Torvel plays without a sound card. `start_private_pulse DIR` starts it with its
# socket in DIR and exports PULSE_SERVER; `record_private_pulse FILE` records the sink's
# monitor (16-bit mono at 44.1 kHz) until `stop_private_pulse`.
start_private_pulse() {
  local dir=$1
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  HOME=$dir XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$dir/pulse.log" \
    --load="module-null-sink sink_name=torvel_test" \
    --load="module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" &
  PULSE_PID=$!
  export PULSE_SERVER=unix:$dir/pulse.sock
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  pactl info >/dev/null
}
record_private_pulse() {
  parec -d torvel_test.monitor --latency-msec=20 --raw --format=s16le --rate=44100 \
    --channels=1 >"$1" &
  PAREC_PID=$!
  # The recorder is up once its stream shows on the server.
  for _ in $(seq 100); do pactl list short source-outputs | grep -q . && return 0; sleep 0.1; done
  return 1
}
stop_private_pulse() {
  local p
  for p in ${PAREC_PID:-} ${PULSE_PID:-}; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  PAREC_PID="" PULSE_PID=""
}
