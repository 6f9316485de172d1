#!/usr/bin/env bash
# Starts the real program under Xvfb, checks its window, takes a screenshot, closes it like a
# window manager would and checks what it saved. Twice: with a fresh home, and with a home
# holding only the older ~/.pelmora settings, which must move to the new folder. Then twice
# more in that home with the mouse passing over the page, redrawing only what changed and
# redrawing everything: both pictures must be the same.
set -euo pipefail
torvel=$1 close_tool=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"

mkdir -p "$out"
home=""
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; [ -n "$home" ] && rm -rf "$home"; true; }
trap cleanup EXIT
start_xvfb

fail() { echo "FAIL ($run): $*"; [ -f "$out/$run.log" ] && cat "$out/$run.log"; exit 1; }

# Runs the program once in $home; leaves its log in $out/$run.log and a screenshot beside it.
run_once() {
  # An X server that went away with the last program (older Xvfb builds can fall over when a
  # GL client leaves) is replaced, so that only our program's own failures fail the test.
  if ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "note: Xvfb exited before the $run run; starting a new one"
    start_xvfb
  fi
  # A loopback port nobody listens on: the update check fails fast and stays on this machine.
  # Under the sanitizers, leak checking stays with the unit tests: the X11/OpenGL driver
  # stack (Mesa under Xvfb) keeps a few allocations at exit that cannot be traced to us.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE=sim TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
    "$torvel" >"$out/$run.log" 2>&1 &
  pid=$!
  local info width height status
  info=$(wait_for_window Torvel) || fail "no window titled Torvel"
  width=$(awk '/Width:/ {print $2}' <<<"$info")
  height=$(awk '/Height:/ {print $2}' <<<"$info")
  [ "$width" = 1440 ] && [ "$height" = 900 ] || fail "window is ${width}x${height}"
  wait_for_log "$out/$run.log" 0 "Page shown: home" || fail "no home page"
  sleep 0.5
  if [ -n "${hover:-}" ]; then
    # Hover highlights come and go and the page changes: the regions redrawn must leave
    # nothing stale behind, and must show what is new (the last button stays hovered).
    for at in "81 529" "210 210"; do
      xdotool mousemove $at; sleep 0.4
    done
    click_until "$out/$run.log" 254 21 "Page shown: history" || fail "no History page"
    xdotool mousemove 1378 21; sleep 0.9   # over Fullscreen
  fi
  import -window root -crop 1440x900+0+0 "$out/$run.png"
  "$close_tool" Torvel
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running after the close request"
  wait "$pid" && status=0 || status=$?
  pid=""
  [ "$status" = 0 ] || fail "exit status $status"
}

run=fresh
home=$(mktemp -d)
run_once
grep -q "Loaded bundled Barlow UI fonts (SIL OFL)" "$out/$run.log" || echo "note: the default font was used"
[ -s "$home/.config/Torvel/config.json" ] || fail "no configuration saved on close"
rm -rf "$home"

run=legacy
home=$(mktemp -d)
mkdir -p "$home/.pelmora"
cat >"$home/.pelmora/config.json" <<'JSON'
{
  "profiles": [
    {"id": "legacy-rider-1", "name": "Léa Legacy", "avatar_id": 3, "ftp": 231, "weight_kg": 61.5,
     "height_cm": 168, "sex": "female", "birth_year": 1990, "max_hr_bpm": null}
  ],
  "active_profile_id": "legacy-rider-1"
}
JSON
run_once
config="$home/.config/Torvel/config.json"
[ -s "$config" ] || fail "no configuration in the new folder"
grep -q '"name": "Léa Legacy"' "$config" || fail "the legacy rider did not move: $(cat "$config")"
grep -q '"ftp": 231' "$config" || fail "the legacy rider's FTP was lost"

hover=1
export TORVEL_PARTIAL_REDRAW=1
run=partial-redraw; run_once
export TORVEL_PARTIAL_REDRAW=0
run=full-redraw; run_once
unset TORVEL_PARTIAL_REDRAW
differ=$(compare -metric AE "$out/partial-redraw.png" "$out/full-redraw.png" "$out/redraw-diff.png" 2>&1) || true
[ "$differ" = 0 ] || fail "redrawing only what changed left $differ pixels different (see redraw-diff.png)"
rm -rf "$home"; home=""
echo "smoke_window: 1440x900 window, screenshots in $out, closed cleanly, legacy settings moved," \
  "partial redraws match whole ones"
