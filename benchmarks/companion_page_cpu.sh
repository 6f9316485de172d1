#!/usr/bin/env bash
# The companion server's CPU in the real program (simulated trainer, a free ride running)
# with the companion page open in 10 headless chromium pages, against the same ride with no
# page open. Only the companion's own threads are counted (the window's drawing is not the
# server's). Runs in a network namespace of its own so that port 9377 is free.
#   benchmarks/companion_page_cpu.sh [torvel binary] [seconds] [pages]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
torvel=${1:-$root/build/release/src/torvel}
seconds=${2:-30}
pages=${3:-10}
if [ -z "${PAGE_BENCH_IN_NETNS:-}" ]; then
  PAGE_BENCH_IN_NETNS=1 exec unshare -rn "$0" "$torvel" "$seconds" "$pages"
fi
ip link set lo up
# One address per page, as separate phones have (the server lets 4 connections per address).
for i in $(seq 1 "$pages"); do ip addr add "10.77.0.$i/32" dev lo; done
source_dir=$root
. "$root/tests/smoke/xvfb.sh"
. "$root/tests/smoke/ride.sh"
home=$(make_sim_home)
log=$(mktemp)
python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["companion_enabled"] = True
json.dump(config, open(sys.argv[1], "w"), indent=2)
PY
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home" "$log"; true; }
trap cleanup EXIT
start_xvfb
launch_torvel "$home" "$log"
pid=$TORVEL_PID
start_free_ride
sleep 2

# User + system ticks of the companion's threads (the server thread and its I/O worker).
companion_ticks() {
  local sum=0 t name
  for t in /proc/"$pid"/task/*; do
    name=$(cat "$t/comm" 2>/dev/null || true)
    case $name in pelmora-compa*|pelmora-comp-io)
      sum=$((sum + $(awk '{print $14 + $15}' "$t/stat"))) ;;
    esac
  done
  echo "$sum"
}
hz=$(getconf CLK_TCK)
measure() { local a b; a=$(companion_ticks); sleep "$seconds"; b=$(companion_ticks); awk -v t=$((b - a)) -v hz="$hz" 'BEGIN{printf "%.3f", t / hz}'; }

idle=$(measure)
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["companion_link_token"])' \
  "$home/.config/Torvel/config.json")
fifo=$(mktemp -u); mkfifo "$fifo"
node "$root/benchmarks/companion_page_pages.mjs" "$root/.cache/puppeteer/node_modules" "$token" \
  "$pages" "$((seconds + 8))" >"$fifo" &
browser=$!
exec 3<"$fifo"
read -r _ <&3   # "pages open"
sleep 3
open=$(measure)
read -r result <&3 || true
wait "$browser" || true
rm -f "$fifo"
echo "companion threads, ride running, ${seconds}s: no page cpu_s=$idle; $pages pages cpu_s=$open ($result)"
awk -v a="$open" -v b="$idle" -v s="$seconds" -v n="$pages" 'BEGIN{
  printf "per page: %.2f ms of CPU per second (%.3f ms per ride state sent)\n", (a - b) * 1000 / s / n, (a - b) * 1000 / (s * n * 4) }'
