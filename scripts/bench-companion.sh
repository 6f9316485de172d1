#!/usr/bin/env bash
# The companion server's CPU with 100 clients receiving the ride state at 4 Hz, beside a
# Node.js `ws` server broadcasting the same message at the same rate to the same clients,
# and the time from a ride-state update to its arrival at the clients (ours).
# Installs the npm package `ws` into .cache/bench-ws the first time.
#   scripts/bench-companion.sh [build-dir] [seconds] [clients] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
clients=${3:-100}
rounds=${4:-3}
warmup=3
cache="$root/.cache/bench-ws"
ws_version="8.18.0"

command -v node >/dev/null || { echo "bench-companion: node not found" >&2; exit 1; }
if [ ! -f "$cache/node_modules/ws/package.json" ]; then
  mkdir -p "$cache"
  npm install --silent --no-audit --no-fund --prefix "$cache" "ws@$ws_version" >/dev/null
fi
cmake --build "$build" --target companion_bench_server companion_bench_clients >/dev/null
server_bin="$build/benchmarks/companion_bench_server"
clients_bin="$build/benchmarks/companion_bench_clients"
template=$(mktemp)
trap 'rm -f "$template"' EXIT
"$server_bin" --template >"$template"

cpu_ticks() {  # user + system clock ticks of a process
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# Runs one server (the command line after the port) with the clients; prints "cpu_s result".
measure() {
  local port=$1; shift
  "$@" &
  local pid=$!
  sleep 1
  "$clients_bin" "$port" "$clients" "$warmup" "$seconds" >"$template.out" &
  local cpid=$!
  sleep "$warmup"
  local before; before=$(cpu_ticks "$pid")
  sleep "$seconds"
  local after; after=$(cpu_ticks "$pid")
  wait "$cpid" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local hz; hz=$(getconf CLK_TCK)
  echo "$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN{printf "%.2f", t / hz}') $(cat "$template.out")"
}

# One run is several rounds, each server in turn, so that a quiet or busy moment of the
# machine does not land on one server only; the figures are the rounds' medians.
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
p99_of() { grep -o 'p99_ms=[0-9.]*' | cut -d= -f2; }

total=$((seconds + warmup + 3))
ours_cpus=() node_cpus=() ours_p99s=() node_p99s=()
for round in $(seq 1 "$rounds"); do
  read -r ours_cpu ours_result < <(measure 19377 "$server_bin" 19377 "$total")
  read -r node_cpu node_result < <(measure 19378 env NODE_PATH="$cache/node_modules" \
    node "$root/benchmarks/companion_ws_server.js" 19378 "$total" "$template")
  echo "round $round"
  echo "  companion server (Beast): cpu_s=$ours_cpu over ${seconds}s; $ours_result"
  echo "  node ws server:           cpu_s=$node_cpu over ${seconds}s; $node_result"
  ours_cpus+=("$ours_cpu") node_cpus+=("$node_cpu")
  ours_p99s+=("$(p99_of <<<"$ours_result")") node_p99s+=("$(p99_of <<<"$node_result")")
done

ours=$(printf '%s\n' "${ours_cpus[@]}" | median)
node=$(printf '%s\n' "${node_cpus[@]}" | median)
echo "median of $rounds rounds: ours cpu_s=$ours (p99 $(printf '%s\n' "${ours_p99s[@]}" | median) ms)," \
  "node cpu_s=$node (p99 $(printf '%s\n' "${node_p99s[@]}" | median) ms)"
awk -v a="$ours" -v b="$node" 'BEGIN{ if (b > 0) printf "ratio ours/node = %.2f\n", a / b }'
