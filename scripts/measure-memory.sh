#!/usr/bin/env bash
# Prints the memory the real program holds under Xvfb beside a bare GLFW + OpenGL 3 window
# of the same size on the same server (benchmarks/bare_window), and the difference. On a
# software renderer the textures and buffers are process memory too, so both figures count
# them. Idle is the home page of a new rider; --riding rides a workout with the simulated
# trainer and strap as scripts/measure-cpu.sh does, and samples after `seconds` of riding.
#   scripts/measure-memory.sh [--riding] [path/to/torvel] [path/to/bare_window] [seconds]
# TORVEL_MEM_DETAIL=1 also lists the program's largest mappings (from /proc/PID/smaps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
riding=0
if [ "${1:-}" = "--riding" ]; then riding=1; shift; fi
first_built() { for f in "$@"; do [ -x "$f" ] && { echo "$f"; return; }; done; echo "$1"; }
torvel=${1:-$(first_built "$root/build/release/src/torvel" "$root/build/src/torvel")}
bare=${2:-$(first_built "$root/build/release/benchmarks/bare_window" "$root/build/benchmarks/bare_window")}
seconds=${3:-10}
for f in "$torvel" "$bare"; do
  [ -x "$f" ] || { echo "not built: $f" >&2; exit 1; }
done
. "$root/tests/smoke/xvfb.sh"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
trap cleanup EXIT

# VmRSS and VmHWM of a process, in kB.
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
mib() { awk -v kb="$1" 'BEGIN { printf "%.1f MiB", kb / 1024 }'; }
report() {  # what pid
  rss[$1]=$(status_kb "$2" VmRSS)
  hwm[$1]=$(status_kb "$2" VmHWM)
  printf '%-13s VmRSS %10s   VmHWM %10s\n' "$1:" "$(mib "${rss[$1]}")" "$(mib "${hwm[$1]}")"
}
declare -A rss hwm

start_xvfb

# The baseline first, alone on the server.
"$bare" >/dev/null 2>&1 &
pid=$!
wait_for_window bare-window >/dev/null
sleep 3
report "bare window" "$pid"
kill "$pid"; wait "$pid" 2>/dev/null || true
pid=""

if [ "$riding" = 1 ]; then
  mkdir -p "$home/.config/Torvel"
  cp "$root/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"
fi
HOME="$home" TORVEL_BLE=${TORVEL_BLE:-sim} TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  "$torvel" >/dev/null 2>&1 &
pid=$!
wait_for_window Torvel >/dev/null
sleep 3  # let start-up settle
what="torvel idle"
if [ "$riding" = 1 ]; then
  sleep 3  # the saved devices reconnect
  click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }
  click 190 520    # Ride
  click 120 518    # Sweet Spot 3x10
  click 600 598    # Start Workout
  xdotool mousemove 1500 950  # out of the window, so hovering draws nothing
  sleep "$seconds"
  what="torvel riding"
fi
report "$what" "$pid"
printf '%-13s VmRSS %10s   VmHWM %10s\n' "difference:" \
  "$(mib $((rss[$what] - rss["bare window"])))" "$(mib $((hwm[$what] - hwm["bare window"])))"

if [ -n "${TORVEL_MEM_DETAIL:-}" ]; then
  # Largest mappings by resident size: heap, anonymous (arenas, driver buffers), libraries.
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anon " $1 "]" : $6) }
       $1 == "Rss:" && $2 > 0 { rss[name] += $2 }
       END { for (n in rss) printf "%8d kB  %s\n", rss[n], n }' "/proc/$pid/smaps" |
    sort -rn | head -25
fi
