#!/usr/bin/env bash
# Builds each probe target: the allowed ones must compile, the refused ones must not.
#   check_boundaries.sh BUILD_DIR "allowed;targets" "refused;targets"
set -uo pipefail
build=$1
IFS=';' read -r -a allowed <<<"$2"
IFS=';' read -r -a refused <<<"$3"
failed=0
for target in "${allowed[@]}"; do
  if ! cmake --build "$build" --target "$target" >/dev/null 2>&1; then
    echo "FAIL $target: an allowed include did not compile"; failed=1
  fi
done
for target in "${refused[@]}"; do
  if out=$(cmake --build "$build" --target "$target" 2>&1); then
    echo "FAIL $target: an include across the module boundary compiled"; failed=1
  elif ! grep -q "No such file or directory" <<<"$out"; then
    echo "FAIL $target: failed for another reason than the boundary:"; echo "$out" | tail -5
    failed=1
  else
    echo "ok   $target: refused"
  fi
done
exit "$failed"
