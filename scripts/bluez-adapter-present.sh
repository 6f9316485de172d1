#!/usr/bin/env bash
# Exits 0 when BlueZ is on the system bus and has at least one adapter object.
command -v busctl >/dev/null 2>&1 || exit 1
busctl --system --no-pager tree org.bluez 2>/dev/null | grep -qE '/org/bluez/hci[0-9]+$'
