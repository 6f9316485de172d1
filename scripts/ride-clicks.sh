# Sourced by the measuring scripts: on a Torvel window at the screen's top-left corner whose
# rider saved the simulated devices, waits for them to reconnect, starts Sweet Spot 3x10 with
# clicks at fixed window coordinates (as in screenshots.sh), and moves the pointer out of the
# window, so hovering draws nothing.
start_workout_by_clicks() {
  sleep 3  # the saved devices reconnect
  local x y
  for xy in "190 520" "120 534" "600 615"; do  # Ride, Sweet Spot 3x10, Start Workout
    read -r x y <<<"$xy"
    xdotool mousemove "$x" "$y" click 1
    sleep 1
  done
  xdotool mousemove 1500 950
}
