#!/usr/bin/env bash
# The companion page in a real browser against the real program (simulated trainer and
# strap, companion on, under Xvfb), in a network namespace of its own so that port 9377 is
# ours alone; then the Settings card's QR code, decoded back with zbarimg.
#   page_browser.sh <torvel> <source dir> <output dir>
# Exits 77 (skipped) when chromium, zbarimg or puppeteer-core (fetched by the test set-up)
# is missing, or when no network namespace can be made.
set -euo pipefail

if [ "${1:-}" = control ]; then
  # Called by the browser script for what happens on the desktop.
  . "$PAGE_TEST_SOURCE/tests/smoke/xvfb.sh"
  . "$PAGE_TEST_SOURCE/tests/smoke/ride.sh"
  torvel=$PAGE_TEST_TORVEL
  # Each call is a process of its own: the log and where the program's last run begins in it
  # are kept in files.
  TORVEL_LOG="$PAGE_TEST_OUT/torvel.log"
  TORVEL_LOG_FROM=$(cat "$PAGE_TEST_OUT/torvel.from" 2>/dev/null || echo 0)
  log=$TORVEL_LOG
  case $2 in
    launch)
      launch_torvel "$PAGE_TEST_HOME" "$log"
      echo "$TORVEL_LOG_FROM" >"$PAGE_TEST_OUT/torvel.from"
      echo "$TORVEL_PID" >"$PAGE_TEST_OUT/torvel.pid" ;;
    stop)
      pid=$(cat "$PAGE_TEST_OUT/torvel.pid")
      kill -TERM "$pid"
      for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done ;;
    allow)
      # Once the desktop asks (for each time it asks, an Allow of its own).
      for _ in $(seq 1 900); do
        [ "$(grep -c "may pair" "$log")" -gt "$(grep -c "to pair" "$log")" ] && break
        sleep 0.1
      done
      click_until "$log" 655 131 "allowed" || fail "Allow did not take" ;;
    start-ride) start_free_ride ;;
    start-workout)
      # Home, Ride, the picker's "Sweet Spot 3x10", Start Workout.
      [ "$(last_page_shown "$log")" = "Page shown: home" ] ||
        click_until "$log" 178 21 "Page shown: home" || fail "no home page"
      click_until "$log" 190 520 "Page shown: ride setup" || fail "no ride setup page"
      click_until "$log" 88 533 "Workout selected: Sweet Spot 3x10" || fail "no workout picked"
      click_until "$log" 602 615 "Ride started: Sweet Spot 3x10" || fail "the workout did not start" ;;
  esac
  exit 0
fi

torvel=$1 source_dir=$2 out=$3
if [ -z "${PAGE_TEST_IN_NETNS:-}" ]; then
  for tool in chromium zbarimg node xdotool Xvfb import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  [ -s "$source_dir/.cache/puppeteer/node_modules/puppeteer-core/package.json" ] ||
    { echo "skipped: puppeteer-core not fetched (scripts/setup.sh test)"; exit 77; }
  if unshare -rn true 2>/dev/null; then
    PAGE_TEST_IN_NETNS=1 exec unshare -rn "$0" "$@"
  fi
  # Without a namespace of its own the test needs the port free on this machine.
  if (exec 3<>/dev/tcp/127.0.0.1/9377) 2>/dev/null; then
    echo "skipped: no network namespace here and port 9377 is taken"
    exit 77
  fi
  PAGE_TEST_IN_NETNS=none
fi

lan_address=""
if [ "$PAGE_TEST_IN_NETNS" = 1 ]; then
  # Loopback, with one more address standing in for the machine's on the local network.
  ip link set lo up
  ip addr add 10.77.0.2/32 dev lo
  lan_address=10.77.0.2
fi

. "$source_dir/tests/smoke/xvfb.sh"
. "$source_dir/tests/smoke/ride.sh"
mkdir -p "$out"
rm -f "$out"/*.png
log=$out/torvel.log
: >"$log"
home=$(make_sim_home)
python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["companion_enabled"] = True
json.dump(config, open(path, "w"), indent=2)
PY
cleanup() {
  [ -s "$out/torvel.pid" ] && kill -9 "$(cat "$out/torvel.pid")" 2>/dev/null
  stop_xvfb
  rm -rf "$home"
  true
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -n 40 "$log"; exit 1; }

start_xvfb
export PAGE_TEST_SOURCE=$source_dir PAGE_TEST_TORVEL=$torvel PAGE_TEST_HOME=$home
export PAGE_TEST_OUT=$out TORVEL_CONTROL="$out/control.sh"
printf '#!/bin/sh\nexec "%s" control "$1"\n' "$(readlink -f "$0")" >"$TORVEL_CONTROL"
chmod +x "$TORVEL_CONTROL"
"$TORVEL_CONTROL" launch || fail "no window"
wait_for_log "$log" 0 "Companion server listening" || fail "no companion server"

timeout 300 node "$source_dir/tests/companion/page_browser.mjs" \
  "$source_dir/.cache/puppeteer/node_modules" "$home/.config/Torvel" "$out" ||
  fail "the companion page's checks failed"

# The Settings card: its QR code holds the page's link with the token, and the address is
# written beneath it.
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["companion_link_token"])' \
  "$home/.config/Torvel/config.json")
click_until "$log" 407 21 "Page shown: settings" || fail "no Settings page"
xdotool mousemove 720 450 click --repeat 30 --delay 30 5          # scrolled to the end
sleep 1
import -window root -crop 1440x900+0+0 "$out/settings-companion.png"
decoded=$(zbarimg -q --raw "$out/settings-companion.png" || true)
echo "QR code: ${decoded//$token/<token>}"
if [ -n "$lan_address" ]; then
  [ "$decoded" = "http://$lan_address:9377/#pair=$token" ] ||
    fail "the QR code does not hold the page's link"
else
  # On the machine's own network: one of its addresses.
  address=$(sed -n 's|^http://\([0-9.]*\):9377/#pair='"$token"'$|\1|p' <<<"$decoded")
  [ -n "$address" ] && ip -4 -o addr show | grep -q " $address/" ||
    fail "the QR code does not hold the page's link"
fi
echo "pictures: $out/page-free-ride.png $out/page-paused.png $out/page-workout.png $out/settings-companion.png"
