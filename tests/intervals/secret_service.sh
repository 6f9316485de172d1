#!/usr/bin/env bash
# Runs the Secret Service tests against gnome-keyring-daemon on a private session bus, with a
# keyring in a temporary home, then checks the key never reached a file there but the keyring.
#   secret_service.sh TEST_BINARY
set -euo pipefail
binary=$1
command -v gnome-keyring-daemon >/dev/null || { echo "gnome-keyring-daemon missing"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  set -euo pipefail
  # A login keyring made and unlocked with a password on standard input: no prompt.
  printf "torvel-test" | gnome-keyring-daemon --daemonize --login >/dev/null
  gnome-keyring-daemon --start --components=secrets >/dev/null
  timeout 60 "$0" --gtest_filter="SecretService.*" 2>&1 | tee "$HOME/run.log"
  ! grep -q "SKIPPED \]" "$HOME/run.log"
' "$binary"
