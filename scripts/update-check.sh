#!/usr/bin/env bash
# The update check in the real program under Xvfb, against a loopback HTTPS server whose CA
# the program is given through TORVEL_UPDATE_CA_FILE (tests/support/update/manifest_server.py
# makes both). The server first serves a required update: the window must be blocked (the
# top bar hidden behind the black layer) and stay so after clicks outside the modal. Then it
# serves an older version and "Check Again" must let the application go. A second start with
# the required update must end on "Quit". Pictures go to the output folder.
#   scripts/update-check.sh [output folder]      (default build/update-check)
# The modal's buttons are clicked at fixed window coordinates (update them when its layout
# moves).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/update-check}
torvel=${TORVEL_BIN:-$root/build/test/src/torvel}
. "$root/tests/smoke/xvfb.sh"
mkdir -p "$out"
work=$(mktemp -d)
mkdir -p "$work/server" "$work/home" "$work/bin"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; exec 3>&-; rm -rf "$work"; true; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$out/torvel.log"; exit 1; }

# The browser is a stand-in that writes down what it was asked to open.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# The server lives as long as its standard input, this script's descriptor 3.
exec 3> >(python3 "$root/tests/support/update/manifest_server.py" "$work/server" >"$work/server.out")
for _ in $(seq 1 450); do grep -q READY "$work/server.out" 2>/dev/null && break; sleep 0.2; done
port=$(awk '/READY/ {print $2}' "$work/server.out")
[ -n "$port" ] || fail "the manifest server did not start"

serve() {  # version required
  cat >"$work/server/www/manifest.json" <<JSON
{"app": "torvel", "latest": {"version": "$1", "released_at": "2026-06-01",
 "download_url": "https://example.test/torvel-$1.deb",
 "notes": "Keeps the ERG target after a reconnect.", "required": $2}}
JSON
}
start() {
  HOME="$work/home" XDG_CONFIG_HOME= TORVEL_BLE=sim PATH="$work/bin:$PATH" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  TORVEL_UPDATE_URL="https://127.0.0.1:$port/files/manifest.json" \
  TORVEL_UPDATE_CA_FILE="$work/server/ca.pem" "$torvel" >>"$out/torvel.log" 2>&1 &
  pid=$!
  wait_for_window Torvel >/dev/null || fail "no window titled Torvel"
}
shot() { import -window root -crop 1440x900+0+0 "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# An empty spot of the top bar: its panel colour, or black behind the blocking layer.
top_bar() { import -window root -crop 1x1+760+40 png:- | convert - -format '%[hex:p{0,0}]' info:; }
# The window's picture, to see it settle.
window_picture() { import -window root -crop 1440x900+0+0 rgb:- | md5sum; }
# Waits (at most 90 s) until the picture holds still for half a second: the modal sizes
# itself to its content a few frames after it appears, and its buttons move until then.
wait_for_still_window() {
  local last now still=0
  last=$(window_picture)
  for _ in $(seq 1 450); do
    sleep 0.1
    now=$(window_picture)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    [ "$still" -ge 5 ] && return 0
    last=$now
  done
  fail "the window did not settle in 90 s"
}
wait_for_top_bar() {  # colour, what
  for _ in $(seq 1 450); do
    [ "$(top_bar)" = "$1" ] && { wait_for_still_window; return 0; }
    sleep 0.2
  done
  fail "$2 (the top bar shows $(top_bar))"
}
# Waits (at most 90 s) until the stand-in browser was asked to open $1.
wait_for_opened() {
  for _ in $(seq 1 900); do grep -qxF "$1" "$work/opened" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
wait_for_exit() {
  for _ in $(seq 1 900); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running after $1"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "exit status $status after $1"
}
blocked=000000 open=12161C  # black; PANEL_BG

: >"$out/torvel.log"
start_xvfb
serve 0.2.0 true
start
wait_for_top_bar "$blocked" "the required update did not block the window"
shot required
shown=$(grep -c "Page shown:" "$out/torvel.log" || true)
for at in "178 21" "407 21" "1378 21" "99 21" "200 700"; do click $at; done  # tabs, menu, page
# Whatever the clicks were going to change has been drawn once the picture holds still.
wait_for_still_window
[ "$(top_bar)" = "$blocked" ] || fail "a click outside the modal got through"
[ "$(grep -c "Page shown:" "$out/torvel.log" || true)" = "$shown" ] ||
  fail "a click outside the modal changed the page"
shot required-after-clicks
serve 0.1.2 true  # older than ours, whatever it says
click 673 556     # Check Again
wait_for_top_bar "$open" "Check Again did not let the application go"
shot after-check-again
"$(dirname "$torvel")/../tests/smoke/send_wm_delete" Torvel 2>/dev/null || xdotool search --name '^Torvel$' windowclose
wait_for_exit "the close request"

serve 0.2.0 true
start
wait_for_top_bar "$blocked" "the required update did not block the window again"
click 552 556      # Download Update
wait_for_opened "https://example.test/torvel-0.2.0.deb" || fail "the download link was not opened"
shot download
click 760 546      # Quit (the row moved up by half the note line)
wait_for_exit "Quit"
[ -s "$work/home/.config/Torvel/config.json" ] || fail "no configuration saved on Quit"
echo "update-check: blocked by the required update, clicks outside ignored, released by" \
  "Check Again, link opened, Quit ended the program; pictures in $out"
