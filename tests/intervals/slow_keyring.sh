#!/usr/bin/env bash
# Runs the slow-keyring tests on a private session bus whose Secret Service (gnome-keyring)
# is started by the bus on the first call and takes 5 s to come up, as a keyring showing an
# unlock prompt would: the first call is answered only after those seconds.
#   slow_keyring.sh TEST_BINARY
set -euo pipefail
binary=$1
command -v gnome-keyring-daemon >/dev/null || { echo "gnome-keyring-daemon missing"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$home/services"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$home/slow-keyring" <<'SCRIPT'
#!/usr/bin/env bash
# Started by the bus for org.freedesktop.secrets: waits, then brings up an unlocked keyring.
sleep 5
export DBUS_SESSION_BUS_ADDRESS=$DBUS_STARTER_ADDRESS
printf "torvel-test" | gnome-keyring-daemon --daemonize --login >/dev/null
exec gnome-keyring-daemon --start --components=secrets >/dev/null
SCRIPT
chmod +x "$home/slow-keyring"
cat >"$home/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=$home/slow-keyring
SERVICE
cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$home</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
export TORVEL_SLOW_KEYRING=1
dbus-run-session --config-file="$home/bus.conf" -- bash -c '
  set -euo pipefail
  timeout 90 "$0" --gtest_filter="SlowKeyring.*" 2>&1 | tee "$HOME/run.log"
  ! grep -q "SKIPPED \]" "$HOME/run.log"
' "$binary"
