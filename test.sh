#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: once as a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" test
jobs=$(nproc)

run_suite() {
  local build=$1; shift
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  # Twice the cores: the smoke tests spend most of their time waiting on a ride's real
  # seconds, and each module's tests count as two processors, so they never pile up.
  ctest --test-dir "$build" --output-on-failure -j "$((jobs * 2))"
}

echo "== Formatting (clang-format)"
(cd "$root" && find src tests benchmarks \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  xargs -0 clang-format --dry-run -Werror)
echo "== Release build and tests"
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=Release
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTORVEL_SANITIZE=ON
echo "== Fuzzing the payload parsers, the workout reader and the message and document readers"
"$root/scripts/fuzz.sh"
