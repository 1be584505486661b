#!/usr/bin/env bash
# Starts the real program under Xvfb, finds its window, lets it run for 3 s,
# opens the motor-properties dialog and accepts it (so it stays, hidden),
# opens the trend window, closes the main window and checks that the program
# ends with exit code 0.
# Usage: smoke.sh PROGRAM CLOSEWINDOW
set -euo pipefail
program=$1
closewindow=$2
work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

"$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^PID Controller Model$' | head -1)
echo "window $window on $DISPLAY"
sleep 3
kill -0 "$app" || { echo "the program died"; cat "$work/app.log"; exit 1; }

# "Change Motor Properties" lies at twips (787, 6187) of 9915 x 7365.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((787 * WIDTH / 9915)) $((6187 * HEIGHT / 7365)) click 1
visible_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | sort; }
for _ in $(seq 50); do [ "$(visible_windows | wc -l)" -ge 2 ] && break; sleep 0.1; done
[ "$(visible_windows | wc -l)" -ge 2 ] || { echo "the dialog did not open"; exit 1; }
# Five tabs lead from the first field to "Accept".
xdotool key Tab Tab Tab Tab Tab space
for _ in $(seq 50); do [ "$(visible_windows | wc -l)" -eq 1 ] && break; sleep 0.1; done
[ "$(visible_windows | wc -l)" -eq 1 ] || { echo "the dialog did not close on Accept"; exit 1; }

# "Trend" lies at twips (787, 6802): the trend window stays open while the
# main window is closed.
xdotool mousemove --window "$window" $((787 * WIDTH / 9915)) $((6802 * HEIGHT / 7365)) click 1
for _ in $(seq 50); do [ "$(visible_windows | wc -l)" -ge 2 ] && break; sleep 0.1; done
[ "$(visible_windows | wc -l)" -ge 2 ] || { echo "the trend window did not open"; exit 1; }
kill -0 "$app" || { echo "the program died in the dialog"; cat "$work/app.log"; exit 1; }

"$closewindow" "$window"
status=0
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  echo "the program did not end when its window was closed"
  exit 1
fi
wait "$app" || status=$?
app=
echo "exit code $status"
cat "$work/app.log"
[ "$status" -eq 0 ]
