#!/usr/bin/env bash
# The advertisement against a real avahi-daemon, inside a network namespace of its own with
# a private D-Bus bus, so nothing is announced on the machine's real links. Then the same
# program with no daemon on its bus: a warning, and the server still listens.
#   dnssd_advertise.sh PROBE WORKDIR
# Exits 77 (skipped) when namespaces cannot be made here (not root).
set -uo pipefail
probe=$1
work=$2
mkdir -p "$work"
ns="tvdnssd$$"
veth_a="tva$$"
veth_b="tvb$$"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip link del "$veth_a" 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  ip netns del "${ns}peer" 2>/dev/null
}
trap cleanup EXIT

for tool in ip dbus-daemon avahi-daemon avahi-browse; do
  command -v "$tool" >/dev/null || { echo "skip: $tool not installed"; exit 77; }
done
if [ "$(id -u)" -ne 0 ] || ! ip netns add "$ns" 2>/dev/null; then
  echo "skip: cannot create a network namespace here (needs root)"
  exit 77
fi
# Both ends of the link live in namespaces of the test: the root namespace stays out of it.
ip netns add "${ns}peer"
ip link add "$veth_a" type veth peer name "$veth_b"
ip link set "$veth_a" netns "${ns}peer"
ip link set "$veth_b" netns "$ns"
ip netns exec "$ns" ip addr add 10.99.0.2/24 dev "$veth_b"
ip netns exec "$ns" ip link set "$veth_b" up
ip netns exec "$ns" ip link set lo up
ip netns exec "${ns}peer" ip link set "$veth_a" up

# Starts a private bus and makes it the system bus of what follows. Not run in a command
# substitution: its pid must reach this shell's list, or the clean-up leaves the bus behind.
bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/$1.addr" 4>"$work/$1.pid"
  pids+=("$(cat "$work/$1.pid")")
  DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/$1.addr")
}

cat >"$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=$veth_b
enable-dbus=yes
[publish]
publish-workstation=no
CONF

export DBUS_SYSTEM_BUS_ADDRESS
bus avahi
ip netns exec "$ns" avahi-daemon -f "$work/avahi.conf" --no-chroot --no-drop-root --no-rlimits \
  >"$work/avahi.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q "Server startup complete" "$work/avahi.log" && break
  sleep 0.2
done

ip netns exec "$ns" "$probe" 8 >"$work/probe.log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
found=""
for _ in $(seq 20); do
  sleep 0.5
  found=$(ip netns exec "$ns" avahi-browse -rpt _pelmora._tcp 2>/dev/null | grep '^=' || true)
  [ -n "$found" ] && break
done
echo "browse: $found"
wait "$probe_pid"; probe_rc=$?
failed=0
check() {  # description, then the test
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
instance=$(hostname)
check "instance named after the host" "echo \"\$found\" | grep -q \";_pelmora._tcp;local;\" && echo \"\$found\" | grep -q \";$instance;_pelmora._tcp;\""
check "port 9377" "echo \"\$found\" | grep -q ';10.99.0.2;9377;'"
check "TXT app" "echo \"\$found\" | grep -q '\"app=pelmora\"'"
check "TXT version" "echo \"\$found\" | grep -q '\"version=0.1.3\"'"
check "TXT ip" "echo \"\$found\" | grep -q '\"ip=10.99.0.2\"'"
check "server listened" "grep -q 'Companion server listening on port 9377 (_pelmora._tcp.local.)' \"$work/probe.log\" && [ $probe_rc -eq 0 ]"
check "no advertisement warning" "! grep -q 'advertise failed' \"$work/probe.log\""

# A bus without the daemon: the advertisement fails with a warning, the server runs anyway.
bus empty
ip netns exec "$ns" "$probe" 2 >"$work/probe-nodaemon.log" 2>&1; rc=$?
check "missing daemon is a warning" "grep -q 'Companion Bonjour advertise failed: ' \"$work/probe-nodaemon.log\""
check "server runs without the daemon" "grep -q 'Companion server listening on port 9377' \"$work/probe-nodaemon.log\" && [ $rc -eq 0 ]"
[ "$failed" -eq 0 ] || { echo "--- probe log"; cat "$work/probe.log" "$work/probe-nodaemon.log"; echo "--- avahi log"; cat "$work/avahi.log"; }
exit "$failed"
