#!/usr/bin/env bash
# Builds one libFuzzer target per Bluetooth payload parser (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded while. Prints runs and crashes per
# target; exits non-zero if any target found a crash.
#   FUZZ_SECONDS   time per target (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-20}
cxx=${FUZZ_CXX:-clang++}
mkdir -p "$out"

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found (scripts/setup.sh test installs clang)" >&2
  exit 1
fi

declare -A sources=(
  [indoor_bike_data]="indoor_bike_data.cpp"
  [cycling_power_measurement]="cycling_power_measurement.cpp crank_cadence.cpp"
  [csc_measurement]="csc_measurement.cpp"
  [heart_rate_measurement]="heart_rate_measurement.cpp"
)

failed=0
for target in indoor_bike_data cycling_power_measurement csc_measurement heart_rate_measurement; do
  srcs=()
  for s in ${sources[$target]}; do srcs+=("$root/src/devices/parsers/$s"); done
  bin="$out/fuzz_$target"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "$root/tests/devices/fuzz/fuzz_$target.cpp" "${srcs[@]}" -o "$bin"
  rm -f "$out"/crash_"${target}"_*
  corpus="$out/corpus_$target"
  mkdir -p "$corpus"
  log="$out/fuzz_$target.log"
  status=0
  (cd "$out" && "$bin" -max_total_time="$seconds" -max_len=64 -print_final_stats=1 \
      -artifact_prefix="$out/crash_${target}_" "$corpus" >"$log" 2>&1) || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(ls "$out" | grep -c "^crash_${target}_" || true)
  echo "fuzz $target: runs=$runs crashes=$crashes"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    tail -20 "$log" >&2
  fi
done
exit "$failed"
