#!/usr/bin/env bash
# Starts the real program under Xvfb with a fresh home, checks its window, takes a
# screenshot, closes it like a window manager would and checks that it saved its settings.
set -euo pipefail
torvel=$1 close_tool=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"

mkdir -p "$out"
home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; }
trap cleanup EXIT
start_xvfb

# A loopback port nobody listens on: the update check fails fast and stays on this machine.
HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE=sim TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >"$out/torvel.log" 2>&1 &
pid=$!

info=$(wait_for_window Torvel) || { echo "FAIL: no window titled Torvel"; cat "$out/torvel.log"; exit 1; }
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$width" = 1440 ] && [ "$height" = 900 ] || { echo "FAIL: window is ${width}x${height}"; exit 1; }
sleep 1
import -window root -crop 1440x900+0+0 "$out/window.png"

"$close_tool" Torvel
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after the close request"; exit 1; fi
wait "$pid" && status=0 || status=$?
pid=""
[ "$status" = 0 ] || { echo "FAIL: exit status $status"; cat "$out/torvel.log"; exit 1; }
grep -q "Loaded bundled Barlow UI fonts (SIL OFL)" "$out/torvel.log" || echo "note: the default font was used"
if [ -n "${TORVEL_SMOKE_EXPECT_CONFIG:-1}" ] && [ ! -s "$home/.config/Torvel/config.json" ]; then
  echo "FAIL: no configuration saved on close"; exit 1
fi
echo "smoke_window: window 1440x900, screenshot $out/window.png, closed cleanly"
