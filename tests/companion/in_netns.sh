#!/usr/bin/env bash
# Runs a test command in a private network namespace with only its own loopback, where the
# kernel lets an unprivileged user make one; elsewhere on this machine's loopback.
#   in_netns.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${TORVEL_IN_NETNS:-}" ] && unshare -rn true 2>/dev/null; then
  TORVEL_IN_NETNS=1 exec unshare -rn "$0" "$@"
fi
if [ "${TORVEL_IN_NETNS:-}" = 1 ]; then
  ip link set lo up
fi
exec "$@"
