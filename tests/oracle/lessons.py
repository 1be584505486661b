#!/usr/bin/env python3
"""The shipped lessons against the independent model: every run page the
model can run (the classic loop, no loop options, no disturbance experiment)
is run by the model for the page's seconds, and each of the page's own
figures that --lesson reports must be the model's, as must a ranged
prediction's answer: the choice whose range holds the model's figure.

Usage: lessons.py PROGRAM LESSON..."""

import json
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402

RUNNABLE = {"events", "gains", "setpoint", "start", "springLoad", "gravityLoad"}
# The step's figures, as the README lists them; the margins are frequency.py's.
STEP_KEYS = {"riseTime_s", "overshoot_pct", "settlingTime_s", "steadyStateError_rad",
             "iae_rad_s", "itae_rad_s2", "effortAbs_Vs", "effortSquared_V2s", "peakVoltage_V"}


def ticks_for(seconds, dt):
    """The ticks a run takes until model time reaches `seconds`, within half a tick."""
    time, ticks = 0.0, 0
    while time < seconds - 0.5 * dt:
        time += dt
        ticks += 1
    return ticks


def runnable(scenario):
    start = scenario.get("start", {})
    return (isinstance(scenario, dict) and set(scenario) <= RUNNABLE and
            all(value == 0 for value in start.values()) and
            all(set(e) <= RUNNABLE | {"at", "tick"} for e in scenario.get("events", [])))


def answer_of(prediction, value):
    for choice in prediction.get("ranges", []):
        low, high = choice.get("from", -math.inf), choice.get("to", math.inf)
        if low <= value < high:
            return choice["label"]
    return None


def check(program, path):
    with open(path, encoding="utf-8") as file:
        lesson = json.load(file)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([program, "--lesson", path], capture_output=True, text=True, env=env)
    reported = {page["page"]: page for page in json.loads(done.stdout)["pages"]}
    problems, checked = [], 0
    for page in lesson["pages"]:
        scenario = page.get("scenario")
        if "search" in page or not isinstance(scenario, dict) or not runnable(scenario):
            continue
        rows, start, end = model.run(scenario, ticks_for(page["seconds"], model.single(0.04)))
        figures = model.latest_step(rows, start, end) or {}
        got = reported[page["id"]]
        for key, value in got["figures"].items():
            if key not in STEP_KEYS:
                continue  # an earlier page's (checked on its own page), or a margin
            checked += 1
            if not model.close(value, figures.get(key)):
                problems.append("%s: %s is %s, the model has %s" %
                                (page["id"], key, value, figures.get(key)))
        prediction = page.get("prediction", {})
        if "ranges" in prediction and figures.get(prediction["figure"]) is not None:
            wanted = answer_of(prediction, figures[prediction["figure"]])
            checked += 1
            if got["prediction"]["answer"] != wanted:
                problems.append("%s: the answer is %s, the model's %s" %
                                (page["id"], got["prediction"]["answer"], wanted))
    return problems, checked


def main():
    program, paths = sys.argv[1], sys.argv[2:]
    failed, checked = 0, 0
    for path in paths:
        problems, count = check(program, path)
        checked += count
        for problem in problems:
            failed += 1
            print("%s: %s" % (os.path.basename(path), problem))
    print("%d figures and answers checked, %d differ" % (checked, failed))
    return 1 if failed or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
