# Sourced by the smoke scripts: starts a private Xvfb on a free display and exports DISPLAY.
# The caller's EXIT trap must call stop_xvfb.
start_xvfb() {
  local shown
  shown=$(mktemp)
  # Xvfb picks a free display itself and writes its number once it takes connections, so
  # tests and scripts started side by side never race for the same one. -noreset: the server
  # would otherwise reset whenever its last client leaves, and a program started at that
  # moment fails to open the display.
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1600x1000x24}" -nolisten tcp -noreset 3>"$shown" >/dev/null 2>&1 &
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

# Waits until a window with this title exists (at most 90 s: a sanitizer build on a loaded
# machine starts slowly); prints its xwininfo.
wait_for_window() {
  local title=$1 i
  for i in $(seq 1 900); do
    if xwininfo -name "$title" >/tmp/torvel-xwininfo.$$ 2>/dev/null; then
      cat /tmp/torvel-xwininfo.$$; rm -f /tmp/torvel-xwininfo.$$; return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits until the window titled $1 is $2 pixels wide (at most 90 s): full screen takes the
# screen's width, a window its own.
wait_for_window_width() {
  local title=$1 width=$2 i
  for i in $(seq 1 900); do
    [ "$(xwininfo -name "$title" 2>/dev/null | awk '/Width:/ {print $2}')" = "$width" ] && return 0
    sleep 0.1
  done
  echo "waited 90 s for the window $title to be $width pixels wide" >&2
  return 1
}

# Waiting on the program instead of the clock: on a busy machine a fixed sleep lets a click
# land before the page it is meant for is there. The program logs what a driver waits for
# ("Page shown: ride setup", "Trainer connected: …", "Ride started: …").

# The number of lines in the log $1 so far: wait_for_log reads only what comes after.
log_mark() { wc -l <"$1"; }

# Waits until a line after line $2 of the log $1 holds the text $3, at most $4 seconds
# (default 90: generous, for sanitizer builds on a loaded machine).
wait_for_log() {
  local log=$1 from=$2 text=$3 limit=${4:-90} i
  for i in $(seq 1 $((limit * 10))); do
    tail -n +$((from + 1)) "$log" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "waited $limit s for \"$text\" in $log" >&2
  return 1
}

# Clicks at window point $2,$3 and waits for the text $4 in the log $1 written after the click.
click_until() {
  local log=$1 x=$2 y=$3 text=$4 from
  from=$(log_mark "$log")
  xdotool mousemove "$x" "$y" click 1
  wait_for_log "$log" "$from" "$text"
}

# Waits for the home page and the saved simulated trainer and strap in the log $1 after its
# line $2 (default 0: a log of one run).
wait_for_saved_devices() {
  local from=${2:-0}
  wait_for_log "$1" "$from" "Page shown: home" && wait_for_log "$1" "$from" "Trainer connected:" &&
    wait_for_log "$1" "$from" "Heart rate connected:"
}

# The page the log $1 last showed ("Page shown: home").
last_page_shown() { grep -o 'Page shown: .*' "$1" | tail -n 1; }
