# Sourced by the smoke scripts: starts a private Xvfb on a free display and exports DISPLAY.
# The caller's EXIT trap must call stop_xvfb.
start_xvfb() {
  local shown
  shown=$(mktemp)
  # Xvfb picks a free display itself and writes its number once it takes connections, so
  # tests and scripts started side by side never race for the same one. -noreset: the server
  # would otherwise reset whenever its last client leaves, and a program started at that
  # moment fails to open the display.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$shown" >/dev/null 2>&1 &
  XVFB_PID=$!
  local _
  for _ in $(seq 1 100); do
    if grep -q '^[0-9][0-9]*$' "$shown" 2>/dev/null; then
      export DISPLAY=":$(head -n 1 "$shown")"
      rm -f "$shown"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$XVFB_PID" 2>/dev/null
  rm -f "$shown"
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
