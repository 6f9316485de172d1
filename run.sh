#!/usr/bin/env bash
# Sets up, builds and runs Torvel.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" run

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target torvel

# A newcomer's machine often has no Bluetooth adapter: fall back to the simulated
# trainer and strap there. An explicit TORVEL_BLE always wins.
if [ -z "${TORVEL_BLE:-}" ] && ! "$root/scripts/bluez-adapter-present.sh"; then
  echo "No usable BlueZ adapter found: starting with simulated devices (TORVEL_BLE=sim). Set TORVEL_BLE=bluez to force the real backend."
  export TORVEL_BLE=sim
fi
exec "$build/src/torvel"
