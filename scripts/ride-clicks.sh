# Sourced by the measuring scripts: on a Torvel window at the screen's top-left corner whose
# rider saved the simulated devices and whose log is $1, waits for them to reconnect, starts
# Sweet Spot 3x10 with clicks at fixed window coordinates (as in screenshots.sh), each once
# the log shows the one before took, and moves the pointer out of the window, so hovering
# draws nothing. Needs tests/smoke/xvfb.sh sourced.
start_workout_by_clicks() {
  local log=${1:?the program\'s log}
  wait_for_saved_devices "$log" &&
    click_until "$log" 190 520 "Page shown: ride setup" &&               # Ride
    click_until "$log" 120 534 "Workout selected: Sweet Spot 3x10" &&   # the workout
    click_until "$log" 600 615 "Ride started: Sweet Spot 3x10" ||       # Start Workout
    { echo "the workout did not start by clicks" >&2; return 1; }
  xdotool mousemove 1500 950
}
