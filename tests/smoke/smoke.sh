#!/usr/bin/env bash
# Starts the real program under Xvfb, finds its window, lets it run for 3 s,
# opens the motor-properties dialog and accepts it (so it stays, hidden),
# opens the trend window, closes the main window and checks that the program
# ends with exit code 0.
# Usage: smoke.sh PROGRAM CLOSEWINDOW
set -euo pipefail
program=$1
closewindow=$2
layout="$(dirname "$0")/../../ui/layout.h"
# The twips "left top width height" of a place in ui/layout.h.
twips() { sed -n "s/.*$1{\([0-9, ]*\)}.*/\1/p" "$layout" | tr -d ,; }
read -r _ _ area_width area_height <<<"$(twips kMainWindowArea)"
read -r _ _ _ status_height <<<"$(twips kStatusLine)"
# The centre of a place, in the pixels of the window's WIDTH x HEIGHT. The
# client area is as wide as the window and lies between the menu bar and the
# status line, whose height is fixed in twips: what is left above is the menu bar's.
centre() {
  local left top width height menu_bar
  read -r left top width height <<<"$(twips "$1")"
  menu_bar=$((HEIGHT - (area_height + status_height) * WIDTH / area_width))
  echo $(((left + width / 2) * WIDTH / area_width)) \
    $((menu_bar + (top + height / 2) * WIDTH / area_width))
}
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"

"$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^PID Controller Model$' | head -1)
echo "window $window on $DISPLAY"
sleep 3
kill -0 "$app" || { echo "the program died"; cat "$work/app.log"; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$window")"
# shellcheck disable=SC2046 # the centre is two words
xdotool mousemove --window "$window" $(centre kMotorPropertiesButtonAt) click 1
visible_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | sort; }
for _ in $(seq 50); do [ "$(visible_windows | wc -l)" -ge 2 ] && break; sleep 0.1; done
[ "$(visible_windows | wc -l)" -ge 2 ] || { echo "the dialog did not open"; exit 1; }
# Five tabs lead from the first field to "Accept".
xdotool key Tab Tab Tab Tab Tab space
for _ in $(seq 50); do [ "$(visible_windows | wc -l)" -eq 1 ] && break; sleep 0.1; done
[ "$(visible_windows | wc -l)" -eq 1 ] || { echo "the dialog did not close on Accept"; exit 1; }

# The trend window stays open while the main window is closed.
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(centre kTrendButtonAt) click 1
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
