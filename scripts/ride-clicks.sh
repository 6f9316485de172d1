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

# The same for a route ride: on the ride setup page, once the routes are read, the page is
# scrolled down to the route card and its first route, named $2, is ridden (with the two
# shipped routes listed, the first row lies at y 700; ROUTE_Y moves it). The click on the
# route is repeated until the log says it took (the scroll lands over a few frames).
start_route_by_clicks() {
  local log=${1:?the program\'s log} name=${2:?the first route\'s name} from tries
  wait_for_saved_devices "$log" &&
    click_until "$log" 190 520 "Page shown: ride setup" &&
    wait_for_log "$log" 0 "Routes loaded" 30 ||
    { echo "the ride setup page did not list the routes" >&2; return 1; }
  for _ in $(seq 1 15); do xdotool mousemove 720 600 click 5; done
  from=$(log_mark "$log")
  for tries in $(seq 1 10); do
    xdotool mousemove 300 "${ROUTE_Y:-700}" click 1
    wait_for_log "$log" "$from" "Route selected: $name" 2 2>/dev/null && break
    [ "$tries" = 10 ] && { echo "the route $name was not selected by clicks" >&2; return 1; }
  done
  click_until "$log" 93 860 "Ride started: $name" ||
    { echo "the route ride did not start by clicks" >&2; return 1; }
  xdotool mousemove 1500 950
}
