#!/usr/bin/env bash
# The real program against hostile sources, sizes and outputs, as a careless
# script would try it: each case must end within its time with its exit
# status and its message, never a crash, a freeze or a silent success.
# Usage: hostile.sh PROGRAM EXAMPLES_DIR
set -uo pipefail
program=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS MESSAGE SECONDS COMMAND...: runs COMMAND (a shell line) with
# no display, and checks its exit status and that standard error holds MESSAGE.
expect() {
  local status=$1 message=$2 seconds=$3
  shift 3
  local start end got
  start=$(date +%s.%N)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout -s KILL "$seconds" \
    bash -c "$*" >"$work/out" 2>"$work/err"
  got=$?
  end=$(date +%s.%N)
  if [ "$got" -ne "$status" ] || { [ -n "$message" ] && ! grep -qF -- "$message" "$work/err"; }; then
    echo "FAILED: $* -> exit $got (expected $status), in $(echo "$end - $start" | bc) s"
    sed 's/^/  stderr: /' "$work/err" | head -5
    failures=$((failures + 1))
  else
    echo "ok: $* -> exit $got in $(echo "$end - $start" | bc) s"
  fi
}

p=$program
echo '{}' >"$work/empty.json"
head -c $((17 << 20)) /dev/zero | tr '\0' ' ' >"$work/huge.json"
mkdir "$work/folder.json"

# Sources: devices, folders, files and pipes beyond 16 MiB are refused.
expect 2 "is a device" 10 "$p --run /dev/zero"
expect 2 "is a device" 10 "$p --run /dev/urandom"
expect 2 "is a folder" 10 "$p --run $work/folder.json"
expect 2 "more than the 16 MiB" 10 "$p --run $work/huge.json"
expect 2 "holds more than the 16 MiB" 20 "cat /dev/zero | $p --run /dev/stdin"
expect 0 "" 10 "$p --run <(echo '{\"setpoint\": 1}') --ticks 5"
expect 0 "" 10 "echo '{}' | $p --run /dev/stdin --ticks 5"

# A file that would wait for data instead of giving it is refused at once;
# a named pipe is read once its writer comes.
expect 2 "" 10 "$p --run /proc/kmsg"
mkfifo "$work/late.fifo"
expect 0 "" 10 "(sleep 1; echo '{}' >$work/late.fifo) & $p --run $work/late.fifo --ticks 5"

# A lesson reads its page scenarios only as files on disk in its own folder.
mkdir "$work/L"
mkfifo "$work/L/fifo.json"
echo '{}' >"$work/outside.json"
ln -s ../outside.json "$work/L/out.json"
ln -s /dev/zero "$work/L/zero.json"
for name in fifo.json out.json zero.json; do
  echo "{\"title\": \"t\", \"pages\": [{\"title\": \"p\", \"text\": \"x\", \"scenario\": \"$name\"}]}" \
    >"$work/L/$name.pidlesson.json"
done
expect 2 "fifo.json: is a pipe, not a scenario file on disk" 10 "$p --lesson $work/L/fifo.json.pidlesson.json"
expect 2 "\"out.json\" leads out of the lesson's folder" 10 "$p --lesson $work/L/out.json.pidlesson.json"
expect 2 "\"zero.json\" leads out of the lesson's folder" 10 "$p --lesson $work/L/zero.json.pidlesson.json"
expect 2 "is a pipe, not a scenario file on disk" 10 "$p --lesson $work/L/fifo.json"

# Work beyond its budget is refused with the budget named.
expect 2 "an experiment runs at most 100000 ticks" 10 "$p --map $work/empty.json --horizon 1e9"
expect 2 "--horizon needs a number of seconds above 0" 10 "$p --map $work/empty.json --horizon inf"
expect 0 "" 60 "$p --relay <(echo '{\"motor\": {\"IntegrationTime\": 1e-6}, \"loop\": {\"sensorDelay\": 3}}') --amplitude 1e-9"
expect 0 "cut at 100000 ticks" 60 "$p --relay <(echo '{\"motor\": {\"IntegrationTime\": 1e-38}}')"

# Option values are checked, the option named.
for bad in nan inf 1e308 0 -1; do
  expect 2 "--step needs a number of rad above 0" 10 "$p --map $work/empty.json --step $bad"
done
for bad in nan inf -3 0; do
  expect 2 "--amplitude needs a number of V above 0" 10 "$p --relay $work/empty.json --amplitude $bad"
done
expect 2 "--hysteresis needs a number of rad from 0 up" 10 "$p --relay $work/empty.json --hysteresis -0.1"
expect 2 "--gains needs three whole numbers" 10 "$p --check $examples/challenge-quick-step.json --gains 10,0,10,"
expect 2 "--gains needs three whole numbers" 10 "$p --check $examples/challenge-quick-step.json --gains 10,0"

# A failed write is a failure, in plain words.
for command in "--help" "--map $work/empty.json" "--relay $work/empty.json" "--run $work/empty.json --ticks 5000"; do
  expect 2 "cannot write the output: the disk is full" 60 "$p $command >/dev/full"
done

# The CSV never replaces its own scenario, by name or through a link.
cp "$work/empty.json" "$work/same.json"
ln "$work/same.json" "$work/linked.json"
expect 2 "is the scenario file itself" 10 "$p --run $work/same.json --csv $work/same.json"
expect 2 "is the scenario file itself" 10 "$p --run $work/same.json --csv $work/linked.json"
if ! cmp -s "$work/same.json" "$work/empty.json"; then
  echo "FAILED: the scenario was overwritten"
  failures=$((failures + 1))
fi

# Without a display the window says so, instead of the toolkit aborting.
expect 2 "no display was found" 10 "$p"
expect 2 "no display was found" 10 "DISPLAY=:87 $p"

# A file name is its bytes: one that is not UTF-8 is refused, never read or
# written as another name; valid UTF-8, accents and a newline included, is
# read and written under its own name.
cp "$work/empty.json" "$work/$(printf 'caf\xe9.json')"
for bad in 'caf\xe9.json' '\x80.json' 'a\xc3.json'; do
  expect 2 "is not valid UTF-8" 10 "$p --run \"$work/\$(printf '$bad')\""
  expect 2 "is not valid UTF-8" 10 "$p --run $work/empty.json --csv \"$work/\$(printf '$bad')\""
  expect 2 "is not valid UTF-8" 10 "$p --report $work/empty.json --gains 1,0,0 --out \"$work/\$(printf '$bad')\""
  expect 2 "is not valid UTF-8" 10 "$p \"$work/\$(printf '$bad')\""
done
if ls "$work" | grep -q $'\xef\xbf\xbd'; then
  echo "FAILED: a file was written under a replaced name"
  failures=$((failures + 1))
fi
for good in 'caf\xc3\xa9.json' 'line\nbreak.json'; do
  name="$work/$(printf "$good")"
  cp "$work/empty.json" "$name"
  expect 0 "" 10 "$p --run \"\$(printf '$work/$good')\" --ticks 3 --csv \"\$(printf '$work/$good').csv\""
  if [ ! -s "$name.csv" ]; then
    echo "FAILED: no CSV under its own name for $good"
    failures=$((failures + 1))
  fi
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
