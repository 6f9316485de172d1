# Sourced by the scripts that show the real program (set root, out and torvel first): the
# smoke tests' Xvfb and ride helpers, a home whose saved devices are the simulated trainer and
# strap ($home), clean-up on exit, and picture and click helpers. Start the program with
# `start_xvfb` and `launch_torvel "$home" LOG`.
source_dir=$root
. "$root/tests/smoke/xvfb.sh"
. "$root/tests/smoke/ride.sh"
mkdir -p "$out"

home=$(make_sim_home)
cleanup() {
  [ -n "${TORVEL_PID:-}" ] && kill "$TORVEL_PID" 2>/dev/null
  stop_xvfb; rm -rf "$home"; true
}
trap cleanup EXIT

# The program's log: the ride helpers wait on its lines.
log="$out/torvel.log"

# The window sits at the screen's top-left corner; full-screen pictures take the whole screen.
shot() { sleep "${2:-1}"; import -window root ${CROP:--crop 1440x900+0+0} "$out/$1.png"; echo "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# Clicks and waits for the log line $3 that says the click took.
click_for() { click_until "$log" "$1" "$2" "$3" || fail "clicked $1,$2 and \"$3\" did not come"; }

# Turns the companion server on in the home's configuration.
enable_companion() {
  python3 - "$home/.config/Torvel/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["companion_enabled"] = True
json.dump(config, open(path, "w"), indent=2)
PY
}
