#!/usr/bin/env bash
# Builds one libFuzzer target per Bluetooth payload parser, one per Health document reader,
# one for the companion's client messages, one for the release manifest reader, one for the
# FIT activity reader, one for the .erg / .mrc reader, one per route reader (GPX, TCX, FIT
# course), and one that
# checks the quick workout reader against expat (clang, with AddressSanitizer and UndefinedBehaviorSanitizer,
# linking the module libraries), and runs each for a bounded while. Prints runs and crashes
# per target; exits non-zero if any target found a crash.
#   FUZZ_SECONDS   time per target (default 20)
#   FUZZ_TARGETS   the targets to run (default all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-20}

for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "fuzz: $tool not found (scripts/setup.sh test installs clang)" >&2
    exit 1
  fi
done

cmake -S "$root" -B "$out" -G Ninja -DTORVEL_FUZZ=ON -DTORVEL_BUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "$(nproc)"

declare -A max_len=([zwo_reader]=4096 [fit_activity]=4096 [route_gpx]=4096 [route_tcx]=4096 [route_fit]=4096 [erg_reader]=2048 [client_message]=1024 [update_manifest]=2048
                   [health_workout_document]=1024 [health_profile_document]=512)
declare -A options=([zwo_reader]="-dict=$root/tests/fuzz/zwo.dict"
                    [client_message]="-dict=$root/tests/fuzz/client_message.dict"
                    [route_gpx]="-dict=$root/tests/fuzz/route_xml.dict"
                    [route_tcx]="-dict=$root/tests/fuzz/route_xml.dict"
                    [update_manifest]="-dict=$root/tests/fuzz/update_manifest.dict")

# One target: seeds its corpus, fuzzes for the set time, and leaves "runs crashes status"
# in $out/fuzz_<target>.result.
fuzz_one() {
  local target=$1
  local bin="$out/tests/fuzz/fuzz_$target" corpus="$out/corpus_$target"
  rm -f "$out"/crash_"${target}"_* "$out/fuzz_$target.result"
  mkdir -p "$corpus"
  # The sample workouts seed the reader's corpus.
  if [ "$target" = zwo_reader ]; then cp "$root"/workouts/*.zwo "$corpus"/; fi
  # So do a few messages the companion really sends.
  if [ "$target" = client_message ]; then
    printf '%s' '{"type":"command","action":"pause"}' >"$corpus/seed_command"
    printf '%s' '{"type":"request_sync"}' >"$corpus/seed_sync"
    printf '%s' '{"type":"import_health_profile","data":{"birth_year":1985,"sex":"female","weight_kg":61.5,"height_cm":168,"resting_hr_bpm":52}}' >"$corpus/seed_health"
  fi
  # And the documents kept under tests/fuzz/seeds.
  if [ -d "$root/tests/fuzz/seeds/$target" ]; then cp "$root/tests/fuzz/seeds/$target"/* "$corpus"/; fi
  if [ "$target" = update_manifest ]; then
    cp "$root"/tests/fuzz/update_manifest_seeds/*.json "$corpus"/
  fi
  local log="$out/fuzz_$target.log" status=0 runs crashes
  (cd "$out" && "$bin" -max_total_time="$seconds" -max_len="${max_len[$target]:-64}" \
      ${options[$target]:-} -print_final_stats=1 \
      -artifact_prefix="$out/crash_${target}_" "$corpus" >"$log" 2>&1) || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(ls "$out" | grep -c "^crash_${target}_" || true)
  echo "$runs $crashes $status" >"$out/fuzz_$target.result"
}

targets=(${FUZZ_TARGETS:-indoor_bike_data cycling_power_measurement csc_measurement
         heart_rate_measurement zwo_reader erg_reader fit_activity route_gpx route_tcx route_fit client_message update_manifest
         health_workout_document health_profile_document})
# As many targets at a time as there are cores: each fuzzer is one process on one core.
jobs=$(nproc)
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  read -r runs crashes status <"$out/fuzz_$target.result"
  echo "fuzz $target: runs=$runs crashes=$crashes"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    tail -20 "$out/fuzz_$target.log" >&2
  fi
done
exit "$failed"
