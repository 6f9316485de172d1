#!/usr/bin/env bash
# Prints the memory the real program holds under Xvfb beside a bare GLFW + OpenGL 3 window
# of the same size on the same server (benchmarks/bare_window), and the difference. On a
# software renderer the textures and buffers are process memory too, so both figures count
# them. Idle is the home page of a new rider; --riding rides a workout with the simulated
# trainer and strap as scripts/measure-cpu.sh does, and samples after `seconds` of riding.
#   scripts/measure-memory.sh [--riding] [--cold] [path/to/torvel] [path/to/bare_window] [seconds]
# Mesa keeps compiled shaders in a disk cache; a warm cache spares the program the compiler's
# memory, as on every launch but the first. The script gives both programs a private cache
# and starts the program once before measuring; --cold measures a first launch instead.
# TORVEL_MEM_DETAIL=1 also lists the program's largest mappings (from /proc/PID/smaps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
riding=0
cold=0
while [ $# -gt 0 ]; do
  case "$1" in
    --riding) riding=1; shift ;;
    --cold) cold=1; shift ;;
    *) break ;;
  esac
done
first_built() { for f in "$@"; do [ -x "$f" ] && { echo "$f"; return; }; done; echo "$1"; }
torvel=${1:-$(first_built "$root/build/release/src/torvel" "$root/build/src/torvel")}
bare=${2:-$(first_built "$root/build/release/benchmarks/bare_window" "$root/build/benchmarks/bare_window")}
seconds=${3:-10}
for f in "$torvel" "$bare"; do
  [ -x "$f" ] || { echo "not built: $f" >&2; exit 1; }
done
. "$root/tests/smoke/xvfb.sh"
. "$root/scripts/ride-clicks.sh"

home=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$home"; true; }
trap cleanup EXIT
# Without this Mesa would use the cache in the real user's home, warm or not.
export MESA_SHADER_CACHE_DIR="$home/mesa-shader-cache"

declare -A rss hwm
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
mib() { awk -v kb="$1" 'BEGIN { printf "%6.1f MiB", kb / 1024 }'; }
report() {  # what pid
  rss[$1]=$(status_kb "$2" VmRSS)
  hwm[$1]=$(status_kb "$2" VmHWM)
  printf '%-14s VmRSS %s (%6d kB)   VmHWM %s\n' "$1:" "$(mib "${rss[$1]}")" "${rss[$1]}" \
    "$(mib "${hwm[$1]}")"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
start_torvel() {
  HOME="$home" TORVEL_BLE=${TORVEL_BLE:-sim} \
    TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" "$torvel" >"$home/torvel.log" 2>&1 &
  pid=$!
  wait_for_window Torvel >/dev/null
}

start_xvfb

# The baseline first, alone on the server.
"$bare" >/dev/null 2>&1 &
pid=$!
wait_for_window bare-window >/dev/null
sleep 3
report "bare window" "$pid"
stop

if [ "$riding" = 1 ]; then
  mkdir -p "$home/.config/Torvel"
  cp "$root/scripts/sim-rider-config.json" "$home/.config/Torvel/config.json"
fi
if [ "$cold" = 0 ]; then
  start_torvel
  sleep 3  # the shaders are compiled and stored
  stop
fi
start_torvel
sleep 3  # let start-up settle
what="torvel idle"
if [ "$riding" = 1 ]; then
  start_workout_by_clicks "$home/torvel.log"
  sleep "$seconds"
  what="torvel riding"
fi
report "$what" "$pid"
d_rss=$((rss[$what] - rss["bare window"]))
d_hwm=$((hwm[$what] - hwm["bare window"]))
printf '%-14s VmRSS %s (%6d kB)   VmHWM %s\n' "difference:" "$(mib $d_rss)" "$d_rss" "$(mib $d_hwm)"

if [ -n "${TORVEL_MEM_DETAIL:-}" ]; then
  # Largest mappings by resident size: heap, anonymous (driver buffers, textures), libraries.
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anon " $1 "]" : $6) }
       $1 == "Rss:" && $2 > 0 { rss[name] += $2 }
       END { for (n in rss) printf "%8d kB  %s\n", rss[n], n }' "/proc/$pid/smaps" |
    sort -rn | head -25
fi
