# Sourced by the smoke scripts: starts a private Xvfb on a free display and exports DISPLAY.
# The caller's EXIT trap must call stop_xvfb.
start_xvfb() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: the server would otherwise reset whenever its last client leaves, and a
    # program started at that moment fails to open the display.
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  # Waiting for it to go frees its display number before anything starts the next one; a
  # server that does not answer the polite request within two seconds is killed.
  local i
  for i in $(seq 1 20); do kill -0 "$XVFB_PID" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  return 0
}

# Waits until a window with this title exists; prints its xwininfo.
wait_for_window() {
  local title=$1 i
  for i in $(seq 1 200); do
    if xwininfo -name "$title" >/tmp/torvel-xwininfo.$$ 2>/dev/null; then
      cat /tmp/torvel-xwininfo.$$; rm -f /tmp/torvel-xwininfo.$$; return 0
    fi
    sleep 0.1
  done
  return 1
}
