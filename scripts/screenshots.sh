#!/usr/bin/env bash
# Takes screenshots of the real program under Xvfb with the simulated devices, for looking
# at the interface: the home page, the settings page after a scan, and the home page with
# both devices connected. Pictures go to build/screenshots (or $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
torvel=${TORVEL_BIN:-$root/build/release/src/torvel}
. "$root/tests/smoke/xvfb.sh"
mkdir -p "$out"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; }
trap cleanup EXIT
start_xvfb
HOME="$home" TORVEL_BLE=sim TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >"$out/torvel.log" 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null
win=$(xdotool search --name '^Torvel$' | head -1)

shot() { sleep "${2:-1}"; import -window root -crop 1440x900+0+0 "$out/$1.png"; echo "$out/$1.png"; }
# Clicks at window coordinates (the window sits at the screen's top-left corner).
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

shot home 2
# Settings tab, then "Scan for Devices".
click "${SETTINGS_X:-386}" 28; shot settings 1
click "${SCAN_X:-110}" "${SCAN_Y:-400}"; shot settings-scanning 4
