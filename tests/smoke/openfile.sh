#!/usr/bin/env bash
# The desktop's way of opening a file: the program given one scenario opens
# the window with it as "Open Scenario…" would. A challenge shows its panel;
# a file that cannot be read is refused with the window's message, the
# window open. Two files are refused before any window.
# Usage: openfile.sh PROGRAM EXAMPLES
set -euo pipefail
program=$1
examples=$2
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"

# A window of the program's, by its title, within 10 s.
appears() { timeout 10 xdotool search --sync --onlyvisible --pid "$app" --name "$1" >/dev/null; }
stop() { kill "$app"; wait "$app" 2>/dev/null || true; app=; }

"$program" "$examples/challenge-quick-step.json" >"$work/app.log" 2>&1 &
app=$!
appears '^PID Controller Model$' || { echo "no main window"; cat "$work/app.log"; exit 1; }
appears '^Challenge' || { echo "the challenge was not opened"; cat "$work/app.log"; exit 1; }
echo "the challenge opened with its panel"
stop

echo '{"gains": {"Proportional": 99}}' >"$work/wrong.pidscenario.json"
"$program" "$work/wrong.pidscenario.json" >"$work/app.log" 2>&1 &
app=$!
appears '^PID Controller Model$' || { echo "no main window"; exit 1; }
visible() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
for _ in $(seq 100); do [ "$(visible)" -ge 2 ] && break; sleep 0.1; done
[ "$(visible)" -ge 2 ] || { echo "no message for the wrong file"; exit 1; }
echo "the wrong file was refused in the window"
stop

status=0
"$program" "$examples/windup.json" "$examples/windup.json" >"$work/two.log" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "one scenario file" "$work/two.log" ||
  { echo "two files: exit $status"; cat "$work/two.log"; exit 1; }
echo "two files were refused"

"$program" "$(dirname "$0")/../../lessons/01-proportional.pidlesson.json" >"$work/app.log" 2>&1 &
app=$!
appears '^PID Controller Model$' || { echo "no main window"; cat "$work/app.log"; exit 1; }
appears '^Lessons' || { echo "the lesson was not opened"; cat "$work/app.log"; exit 1; }
echo "the lesson opened in its panel"
stop
