#!/usr/bin/env python3
"""Runs each example as the README's table runs it and checks what its line
claims the example shows.

Usage: claims.py PROGRAM EXAMPLES_DIR"""

import json
import os
import statistics
import subprocess
import sys
import tempfile


def run(program, example, seconds):
    """The rows (time, setpoint, angle, voltage) and the latest step's figures."""
    with tempfile.TemporaryDirectory() as folder:
        csv = os.path.join(folder, "run.csv")
        done = subprocess.run([program, "--run", example, "--seconds", str(seconds), "--csv", csv,
                               "--metrics"], capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("%s: exit %d: %s" % (example, done.returncode, done.stderr))
        with open(csv) as file:
            lines = file.read().splitlines()[2:]
    rows = [tuple(float(f) for f in line.split(",")[:5]) for line in lines]
    return [(r[0], r[1], r[2], r[4]) for r in rows], json.loads(done.stdout)


def between(rows, start, end):
    return [r for r in rows if start <= r[0] < end]


failures = []


def claim(name, holds, detail):
    print("%s %s: %s" % ("ok" if holds else "FAILED", name, detail))
    if not holds:
        failures.append(name)


def main():
    program, folder = sys.argv[1], sys.argv[2]
    path = lambda name: os.path.join(folder, name)

    # gravity-feedforward: a P controller comes to rest 0.24 rad short of
    # level; feedforward (at 40 s) removes the error.
    _, held = run(program, path("gravity-feedforward.json"), 39.9)
    rows, _ = run(program, path("gravity-feedforward.json"), 80)
    claim("gravity-feedforward rests short", held["settlingTime_s"] is not None and
          0.2 < held["steadyStateError_rad"] < 0.3, "error %s" % held["steadyStateError_rad"])
    claim("gravity-feedforward removes the error", abs(rows[-1][2]) < 0.01,
          "angle %g at %g s" % (rows[-1][2], rows[-1][0]))

    # windup: the first step winds up and overshoots; the same step again
    # with clamping, from rest, overshoots much less; both settle.
    _, first = run(program, path("windup.json"), 19.9)
    _, back = run(program, path("windup.json"), 39.9)
    _, second = run(program, path("windup.json"), 60)
    claim("windup overshoots", first["overshoot_pct"] > 25 and first["settlingTime_s"] is not None,
          "%s %%, settled in %s s" % (first["overshoot_pct"], first["settlingTime_s"]))
    claim("windup's second step starts at rest", back["settlingTime_s"] is not None and
          abs(second["stepFrom_rad"]) < 0.01, "from %s rad" % second["stepFrom_rad"])
    claim("clamping cuts the overshoot", second["overshoot_pct"] < first["overshoot_pct"] / 2
          and second["settlingTime_s"] is not None,
          "%s %% against %s %%" % (second["overshoot_pct"], first["overshoot_pct"]))

    # sensor-delay: a good tuning settles; the delay makes it ring on.
    _, good = run(program, path("sensor-delay.json"), 14.9)
    rows, delayed = run(program, path("sensor-delay.json"), 40)
    swing = [r[2] for r in between(rows, 36, 40)]
    claim("sensor-delay's good tuning settles", good["settlingTime_s"] is not None and
          good["overshoot_pct"] < 30, "%s %%" % good["overshoot_pct"])
    claim("sensor-delay oscillates", delayed["settlingTime_s"] is None and
          max(swing) - min(swing) > 0.05, "still swinging %.3f rad 20 s on" % (max(swing) - min(swing)))

    # derivative-kick: the error's derivative kicks the voltage at the step;
    # the measurement's does not.
    _, kicked = run(program, path("derivative-kick.json"), 7.9)
    _, smooth = run(program, path("derivative-kick.json"), 20)
    # Kp·step is 30 V: the kick drives the voltage to its 50 V limit, the
    # measurement's derivative adds nothing at the step.
    claim("derivative-kick", kicked["peakVoltage_V"] >= 49 and smooth["peakVoltage_V"] <= 30.5,
          "%s V against %s V" % (kicked["peakVoltage_V"], smooth["peakVoltage_V"]))

    # noise-filter: the filter calms the voltage the noise stirs up.
    rows, _ = run(program, path("noise-filter.json"), 30)
    noisy = statistics.pstdev(r[3] for r in between(rows, 6, 10))
    filtered = statistics.pstdev(r[3] for r in between(rows, 25, 30))
    claim("noise-filter", filtered < noisy / 2, "voltage deviation %.3g V, then %.3g V" %
          (noisy, filtered))

    # spring-and-gravity: the PID loop holds the arm at its setpoint against
    # the spring, then against gravity too.
    # At the end of each 12 s: against the spring, with gravity, at 4.712 rad,
    # and with the stiffer spring.
    rows, _ = run(program, path("spring-and-gravity.json"), 48)
    held = [(between(rows, end - 0.2, end)[-1][2], target)
            for end, target in ((12, 2.0), (24, 2.0), (36, 4.712), (48, 4.712))]
    claim("spring-and-gravity holds", all(abs(angle - target) < 0.01 for angle, target in held),
          ", ".join("%.4f rad" % angle for angle, _ in held))

    # on-off-control: the switch drives the arm, then feedback takes over.
    rows, _ = run(program, path("on-off-control.json"), 30)
    switched = [r[3] for r in between(rows, 0, 6)]
    claim("on-off-control", set(switched) == {0.0, 6.0} and abs(rows[-1][2] - 1.0) < 0.02,
          "voltages %s, then %g rad in feedback" % (sorted(set(switched)), rows[-1][2]))

    # load-disturbance: a PID loop at rest meets a load-torque step; pushed
    # off by less than 0.1 rad, it is back within 5 % of that push in under
    # 6 s and integral action takes the offset away.
    rows, disturbed = run(program, path("load-disturbance.json"), 20)
    recovery = disturbed["recoveryTime_s"]
    claim("load-disturbance recovers", 0.05 < disturbed["peakDeviation_rad"] < 0.1 and
          recovery is not None and recovery < 6 and abs(rows[-1][2] - 1.0) < 0.002,
          "pushed %g rad, back in %s s, at %g rad at the end" %
          (disturbed["peakDeviation_rad"], recovery, rows[-1][2]))

    print("%d claim(s) failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
