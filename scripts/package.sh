#!/usr/bin/env bash
# Builds the Debian package from a clean build directory and prints its control fields:
# build/package/torvel_<version>_<arch>.deb. The package's program reads workouts only from
# its own share folder and the rider's, never from this source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" package

build="$root/build/package"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVEL_BUILD_TESTS=OFF \
  -DTORVEL_DEV_WORKOUTS_DIR= >/dev/null
cmake --build "$build" --target torvel
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build" >/dev/null
deb=$(ls "$build"/torvel_*.deb)
dpkg-deb -I "$deb"
echo "$deb"
