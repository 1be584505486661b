#!/usr/bin/env python3
"""An independent model of the simulator, written from its description alone:
single-precision stores of double-precision right-hand sides, the plant step,
the controller, the mode switches and the motor switch, and the scenario rules.
It checks the program's --run output value for value, bit for bit, and its
--metrics against the step figures as the README defines them.

Usage: model.py PROGRAM [RANDOM_SCENARIOS]"""

import copy
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


class Fault(Exception):
    pass


def single(x):
    """x rounded once to the nearest IEEE single, ties to even."""
    try:
        return struct.unpack("f", struct.pack("f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def store(x):
    v = single(x)
    if not math.isfinite(v):
        raise Fault()
    return v


def quotient(n, d):
    if d == 0.0:
        raise Fault()
    return store(n / d)


class Model:
    def __init__(self):
        s = self
        s.angle, s.velocity, s.acceleration, s.voltage = 1.0, 0.0, 0.0, 0.0
        s.km, s.b, s.j, s.ks_constant = 1.0, 1.0, 2.0, 2.0
        s.ks, s.g = 0.0, 0.0
        s.dt, s.dc, s.onoff = single(0.04), 9.0, 9.0
        s.feedback = True
        s.setpoint, s.kp, s.ki, s.kd = 0.0, 20.0, 0.0, 0.0
        s.error, s.last, s.before = 0.0, 0.0, 0.0
        s.p, s.i, s.d = 0.0, 0.0, 0.0
        s.switch_on, s.spring_checked = True, False
        s.time = 0.0
        s.changes = 0  # gains, loads, motor or kicks changed: a step's measurement ends there

    def plant(self):
        s = self
        c = math.cos(s.angle)
        partial = ((s.km * s.voltage) - s.velocity * s.b) - s.ks * s.angle
        if not math.isfinite(partial):
            raise Fault()
        s.acceleration = quotient(partial - s.g * c, s.j)
        s.velocity = store(s.dt * s.acceleration + s.velocity)
        s.angle = store(s.dt * s.velocity + s.angle)

    def control(self):
        s = self
        if not s.feedback:
            s.voltage = s.onoff
            return
        s.error = store(s.setpoint - s.angle)
        s.p = store(s.kp * s.error)
        if s.ki > single(0.01):
            s.i = store((s.ki * s.error) * s.dt + s.i)
        else:
            s.i = 0.0
        s.d = quotient((s.error - s.before) * s.kd, s.dt + s.dt)
        s.voltage = store((s.i + s.p) + s.d)
        s.before, s.last = s.last, s.error

    def enter_feedback(self):
        s = self
        s.feedback = True
        n = math.floor(s.angle)
        if not (-2**31 <= n <= 2**31 - 1):
            return  # only the mode has changed
        turns = abs(n) // 6 * (1 if n >= 0 else -1)
        s.velocity, s.acceleration = 0.0, 0.0
        s.angle = store(s.angle - turns * 6.2828)

    def flip(self):
        s = self
        if s.switch_on:
            s.onoff = 0.0
        else:
            s.onoff = s.dc
        s.switch_on = not s.switch_on

    def apply(self, change):
        s = self
        before = (s.kp, s.ki, s.kd, s.spring_checked, s.g, s.j, s.b, s.ks_constant, s.dc, s.dt, s.km)
        start = change.get("start", {})
        if "Angle" in start:
            s.angle = single(start["Angle"])
        if "AngularVelocity" in start:
            s.velocity = single(start["AngularVelocity"])
        motor = change.get("motor")
        if motor is not None:
            names = {"InertialMoment": "j", "FrictionConstant": "b", "SpringConstant": "ks_constant",
                     "DcVoltage": "dc", "IntegrationTime": "dt", "MotorConstant": "km"}
            for key, field in names.items():
                if key in motor:
                    setattr(s, field, single(motor[key]))
            if not s.feedback:
                s.onoff = s.dc if s.switch_on else 0.0
            s.ks = s.ks_constant if s.spring_checked else 0.0
        if "springLoad" in change:
            s.spring_checked = change["springLoad"]
            s.ks = s.ks_constant if s.spring_checked else 0.0
        if "gravityLoad" in change:
            s.g = 5.0 if change["gravityLoad"] else 0.0
        for key, field in (("Proportional", "kp"), ("Integral", "ki"), ("Derivative", "kd")):
            if key in change.get("gains", {}):
                setattr(s, field, float(change["gains"][key]))
        if "setpoint" in change:
            s.setpoint = single(round(change["setpoint"] * 1000.0) / 1000.0)
        if "mode" in change:
            if change["mode"] == "feedback" and not s.feedback:
                s.enter_feedback()
            elif change["mode"] == "onoff":
                s.feedback = False
        if "motorSwitch" in change and (change["motorSwitch"] == "on") != s.switch_on:
            s.flip()
        after = (s.kp, s.ki, s.kd, s.spring_checked, s.g, s.j, s.b, s.ks_constant, s.dc, s.dt, s.km)
        s.changes += sum(1 for x, y in zip(before, after) if x != y) > 0


def run(scenario, ticks):
    """The rows of every tick that ran: (time, setpoint, angle, velocity,
    voltage, P, I, D, mode), the start, and the model at the end."""
    m = Model()
    m.apply(scenario)
    start = (0.0, m.setpoint, m.angle, m.voltage, "Feedback" if m.feedback else "OnOff", m.changes)
    events = [dict(e, played=False) for e in scenario.get("events", [])]
    rows = []
    count = 0
    while count < ticks:
        # What is due is decided at the boundary, before any of it applies; a
        # time lands on the boundary within half a tick of it.
        half = 0.5 * max(m.dt, 0.0)
        due = [e for e in events if not e["played"] and
               (e["tick"] <= count if "tick" in e else m.time >= e["at"] - half)]
        for e in due:
            e["played"] = True
            m.apply(e)
        try:
            m.plant()
            m.control()
        except Fault:
            break
        m.time += m.dt
        count += 1
        rows.append((m.time, m.setpoint, m.angle, m.velocity, m.voltage, m.p, m.i, m.d,
                     "Feedback" if m.feedback else "OnOff", m.changes))
    return rows, start, m


REST_HOLD = 1.0     # s: how long the run after the step must last, and stay still
REST_BAND = 0.001   # of the step: how still
REST_HORIZON = 10.0  # s: how far ahead the motion still to come is projected at most
REST_STRETCH = 0.5  # s: the continued run's motion is watched in stretches this long
REST_LOOKAHEAD = 120.0  # s: how far the run is continued at most
MOST_REST_TICKS = 100000  # ... and in ticks
SETTLING_BAND = 0.02


def crossing(points, initial, way, level):
    """The first time the angle reaches `level` of the way, interpolated."""
    previous = None
    for t, angle, _, _ in points:
        y = (angle - initial) / way
        if y >= level:
            if previous is None or previous[1] == y:
                return t
            return previous[0] + (level - previous[1]) * (t - previous[0]) / (y - previous[1])
        previous = (t, y)
    return None


def float_ulp(x):
    """The gap from |x| to the next larger single."""
    x = abs(single(x))
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return struct.unpack("<f", struct.pack("<I", bits + 1))[0] - x


def remaining_motion(earlier, later, last):
    """The README's motion still to come after two half holds that moved by
    earlier and later: none below 8 units in the last place of the final
    angle or when it turns back, later*r/(1 - r) for a one-way drift that
    slows by r = later/earlier, but never more than the present rate gives
    over the next REST_HORIZON, which is also what a drift that does not slow
    gives."""
    if abs(later) <= 8 * float_ulp(last) or earlier * later <= 0:
        return 0.0
    steady = later * (REST_HORIZON / (REST_HOLD / 2))
    if abs(later) >= abs(earlier):
        return steady
    ratio = later / earlier
    decay = later * ratio / (1 - ratio)
    return decay if abs(decay) < abs(steady) else steady


def died_away(spans, lowest, highest, angle):
    """The README's end of a continued run's motion: the latest stretch moves
    by no more than 8 units in the last place, or the latest half of the
    stretches moves at most half as much as the half before, and twice what a
    decay at that rate for ever leaves, with those 8 units, stays within
    [lowest, highest]."""
    def span(part):
        return min(lo for lo, _ in part), max(hi for _, hi in part)
    if spans[-1][1] - spans[-1][0] <= 8 * float_ulp(angle):
        return True
    if len(spans) < 2:
        return False
    half = len(spans) // 2
    e_lo, e_hi = span(spans[len(spans) - 2 * half:len(spans) - half])
    l_lo, l_hi = span(spans[len(spans) - half:])
    earlier, later = e_hi - e_lo, l_hi - l_lo
    if earlier == 0 or not later / earlier <= 0.5:
        return False
    ratio = later / earlier
    remaining = 2.0 * later * ratio / (1 - ratio) + 8 * float_ulp(angle)
    return l_lo - remaining >= lowest and l_hi + remaining <= highest


REST_DECAY = 0.01  # what the slowest mode falls to before the motion may have died away


def tick_map(m, x):
    """One tick of the feedback loop in double precision, rounding left out:
    (angle, velocity, voltage, integral, error, the error before) to the next."""
    angle, velocity, voltage, i, last, before = x
    acceleration = ((m.km * voltage - velocity * m.b) - m.ks * angle - m.g * math.cos(angle)) / m.j
    velocity = m.dt * acceleration + velocity
    angle = m.dt * velocity + angle
    error = m.setpoint - angle
    i = (m.ki * error) * m.dt + i if m.ki > single(0.01) else 0.0
    d = (error - before) * m.kd / (m.dt + m.dt)
    return (angle, velocity, (i + m.kp * error) + d, i, error, last)


def spectral_radius(m):
    """The largest |z| of the loop's tick at the model's state: the Jacobian
    by central differences, then |A^n|^(1/n) by repeated squaring."""
    x = (m.angle, m.velocity, m.voltage, m.i, m.last, m.before)
    size = len(x)
    columns = []
    for k in range(size):
        h = 1e-6 * max(1.0, abs(x[k]))
        up = tick_map(m, tuple(v + h if j == k else v for j, v in enumerate(x)))
        down = tick_map(m, tuple(v - h if j == k else v for j, v in enumerate(x)))
        columns.append([(u - d) / (2 * h) for u, d in zip(up, down)])
    a = [[columns[c][r] for c in range(size)] for r in range(size)]
    log_scale = 0.0
    squarings = 40
    for _ in range(squarings):
        a = [[sum(a[r][k] * a[k][c] for k in range(size)) for c in range(size)]
             for r in range(size)]
        largest = max(abs(v) for row in a for v in row)
        if largest == 0.0 or not math.isfinite(largest):
            return 0.0 if largest == 0.0 else math.inf
        a = [[v / largest for v in row] for row in a]
        log_scale = 2.0 * log_scale + math.log(largest)
    return math.exp(log_scale / 2.0 ** squarings)


def least_rest_ticks(m, most):
    """How long the continued run must last before its motion may have died
    away: until the slowest mode falls to REST_DECAY, or all of it where the
    loop is not asymptotically stable, or in on/off control (no loop)."""
    if not m.feedback:
        return most
    try:
        slowest = spectral_radius(m)
    except (OverflowError, ZeroDivisionError, ValueError):
        return most
    if not slowest < 1.0:
        return most
    if slowest <= 0.0:
        return 1
    return min(math.ceil(math.log(REST_DECAY) / math.log(slowest)), most)


def stays(model, lowest, highest):
    """Whether the run that ended in `model`, continued unchanged, keeps every
    angle within [lowest, highest] until its motion has died away: a fixed
    point (the state unchanged for 3 ticks), or, once it has lasted as long
    as the slowest mode takes to fall to REST_DECAY, `died_away` after a
    stretch; not when it faults or still moves after REST_LOOKAHEAD."""
    m = copy.deepcopy(model)
    if not m.dt > 0:
        return False
    stretch = max(1, math.ceil(REST_STRETCH / m.dt))
    most = min(MOST_REST_TICKS, math.ceil(REST_LOOKAHEAD / m.dt))
    least = least_rest_ticks(m, most)
    def state():
        return (m.angle, m.velocity, m.voltage, m.i, m.error, m.last)
    spans, before, unchanged, ticks = [], state(), 0, 0
    while ticks < most:
        lo, hi = math.inf, -math.inf
        for _ in range(stretch):
            try:
                m.plant()
                m.control()
            except Fault:
                return False
            ticks += 1
            if not lowest <= m.angle <= highest:
                return False
            lo, hi = min(lo, m.angle), max(hi, m.angle)
            now = state()
            unchanged = unchanged + 1 if now == before else 0
            before = now
            if unchanged >= 3:
                return True
        spans.append((lo, hi))
        if ticks >= least and died_away(spans, lowest, highest, m.angle):
            return True
    return False


def step_figures(points, initial, target, step_time, end=None):
    """The README's step figures of `points` (time, angle, voltage, mode), the
    first the step's own; `end` is the model at the run's end where the step
    lasts to it, whose continued run decides the rest."""
    step = target - initial
    if step == 0:
        return None
    f = {"stepFrom_rad": initial, "stepTo_rad": target, "stepAt_s": step_time}
    last_t, last_angle = points[-1][0], points[-1][1]
    final = None
    if last_t - points[0][0] >= REST_HOLD and all(
            abs(a - last_angle) <= REST_BAND * abs(step)
            for t, a, _, _ in points if t >= last_t - REST_HOLD):
        final = last_angle
        hold = [a for t, a, _, _ in points if t >= last_t - REST_HOLD]
        band = REST_BAND * abs(step)
        if end is not None:
            # ... and the run continued: all of the hold and all that follows within one band.
            if not stays(end, max(hold) - band, min(hold) + band):
                final = None
        else:
            # ... or the motion still to come, from the hold's two halves.
            if len(hold) % 2 == 0:
                hold = hold[1:]
            middle = len(hold) // 2
            remaining = remaining_motion(hold[middle] - hold[0], hold[-1] - hold[middle],
                                         last_angle)
            if abs(remaining) > band:
                final = None
    reference = final if final is not None else target
    way = reference - initial
    f["riseTime_s"] = f["overshoot_pct"] = f["settlingTime_s"] = None
    f["steadyStateError_rad"] = target - final if final is not None else None
    if way != 0:
        t10, t90 = crossing(points, initial, way, 0.1), crossing(points, initial, way, 0.9)
        if t10 is not None and t90 is not None:
            f["riseTime_s"] = t90 - t10
        peak = max((a - initial) / way for _, a, _, _ in points)
        f["overshoot_pct"] = max(0.0, (peak - 1.0) * 100.0)
        if final is not None:
            entry = None
            for t, a, _, _ in reversed(points):
                if abs((a - initial) / way - 1.0) > SETTLING_BAND:
                    break
                entry = t
            f["settlingTime_s"] = entry - step_time if entry is not None else None
    # Unstable where the loop at the run's end is, or where the swing grows
    # beyond the settling band.
    swing = [a for t, a, _, _ in points if t >= step_time]
    f["growing"] = (end is not None and loop_unstable(end)) or (
        swing_grows(swing, target) and last_peak(swing, target) > SETTLING_BAND * abs(step))
    if f["growing"]:
        f["overshoot_pct"] = f["settlingTime_s"] = None
    iae = itae = absolute = squared = 0.0
    for (t0, a0, v0, _), (t1, a1, _, _) in zip(points, points[1:]):
        e0, e1 = abs(target - a0), abs(target - a1)
        iae += (e0 + e1) / 2 * (t1 - t0)
        itae += ((t0 - step_time) * e0 + (t1 - step_time) * e1) / 2 * (t1 - t0)
        absolute += abs(v0) * (t1 - t0)
        squared += v0 * v0 * (t1 - t0)
    f.update({"iae_rad_s": iae, "itae_rad_s2": itae, "effortAbs_Vs": absolute,
              "effortSquared_V2s": squared,
              "peakVoltage_V": max(abs(v) for _, _, v, _ in points),
              "switchings": sum(1 for p, q in zip(points, points[1:])
                                if p[3] == q[3] == "OnOff" and p[2] != q[2])})
    return f


MERGE_WINDOW = 0.5  # s: setpoint changes closer together are one step


def reduced(angle):
    """The angle that entering feedback control leaves: reduced by whole
    turns of 6.2828 rad, or as it was where that fails."""
    n = math.floor(angle)
    if not (-2**31 <= n <= 2**31 - 1):
        return angle
    turns = abs(n) // 6 * (1 if n >= 0 else -1)
    try:
        return store(angle - turns * 6.2828)
    except Fault:
        return angle


GROWTH, GROWING_SWINGS = 1.1, 3  # the swing grows: the last 3 half-swings each 1.1 times


MARGINAL = 1e-6  # a pole this far beyond the unit circle is on it


def loop_unstable(m):
    """Whether the feedback loop at the model's state has a pole outside the
    unit circle (none to have in on/off control)."""
    if not m.feedback:
        return False
    try:
        return spectral_radius(m) > 1.0 + MARGINAL
    except (OverflowError, ZeroDivisionError, ValueError):
        return False


def half_swing_peaks(angles, target):
    """The peak |error| of each whole half-swing of the error (the stretches
    between two changes of its sign)."""
    peaks, peak, sign = [], 0.0, 0
    for a in angles:
        e = target - a
        now = (e > 0) - (e < 0)
        if now != 0 and sign != 0 and now != sign:
            peaks.append(peak)
            peak = 0.0
        sign = now if now != 0 else sign
        peak = max(peak, abs(e))
    return peaks


def last_peak(angles, target):
    """The peak |error| of the latest whole half-swing (0 before one)."""
    peaks = half_swing_peaks(angles, target)
    return peaks[-1] if peaks else 0.0


def swing_grows(angles, target):
    """Whether each of the last whole half-swings of the error peaks at least
    GROWTH times the one before."""
    peaks = half_swing_peaks(angles, target)
    if len(peaks) < GROWING_SWINGS + 1:
        return False
    return all(peaks[i] >= GROWTH * peaks[i - 1]
               for i in range(len(peaks) - GROWING_SWINGS, len(peaks)))


def latest_step(rows, start, end):
    """The latest setpoint change between two feedback ticks, with the changes
    within the merge window before it, up to a change of mode or of the setup;
    or the whole run from `start` (time, setpoint, angle, voltage, mode,
    changes) when there is none. `end` is the model at the run's end."""
    changes = [i for i in range(1, len(rows))
               if rows[i][1] != rows[i - 1][1] and rows[i][8] == rows[i - 1][8] == "Feedback"]
    entries = [i for i in range(1, len(rows))
               if rows[i][8] == "Feedback" and rows[i - 1][8] == "OnOff"]
    if entries and (not changes or entries[-1] > changes[-1]):
        # Entering feedback control stops the arm and reduces its angle: a
        # step from the reduced angle.
        entry = entries[-1]
        points = []
        for row in rows[entry:]:
            if row[8] != rows[entry][8] or row[9] != rows[entry][9]:
                break
            points.append((row[0], row[2], row[4], row[8]))
        lasts = len(points) == len(rows) - entry
        return step_figures(points, reduced(rows[entry - 1][2]), rows[entry][1], rows[entry][0],
                            end if lasts else None)
    if changes:
        latest = changes[-1]
        first = latest
        for earlier in reversed(changes[:-1]):
            if rows[first][0] - rows[earlier][0] > MERGE_WINDOW:
                break
            first = earlier
        points = []
        for row in rows[first:]:
            if row[8] != rows[first][8] or row[9] != rows[first][9]:
                break
            points.append((row[0], row[2], row[4], row[8]))
        lasts = len(points) == len(rows) - first
        return step_figures(points, rows[first - 1][2], rows[latest][1], rows[first][0],
                            end if lasts else None)
    if not rows:
        return None
    points = [(start[0], start[2], start[3], start[4])]
    for row in rows:
        if row[9] != start[5]:
            break
        points.append((row[0], row[2], row[4], row[8]))
    lasts = len(points) == len(rows) + 1
    return step_figures(points, start[2], rows[0][1], start[0], end if lasts else None)


def close(a, b):
    if a is None or b is None:
        return a is None and b is None
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def random_scenario(rng):
    def change():
        c = {}
        roll = rng.random()
        if roll < 0.25:
            c["gains"] = {rng.choice(["Proportional", "Integral", "Derivative"]): rng.randint(0, 50)}
        elif roll < 0.45:
            c["setpoint"] = rng.randint(0, 10000) / 1000.0
        elif roll < 0.55:
            c[rng.choice(["springLoad", "gravityLoad"])] = rng.random() < 0.5
        elif roll < 0.7:
            c["mode"] = rng.choice(["feedback", "onoff"])
        elif roll < 0.8:
            c["motorSwitch"] = rng.choice(["on", "off"])
        else:
            key = rng.choice(["InertialMoment", "FrictionConstant", "SpringConstant", "DcVoltage",
                              "IntegrationTime", "MotorConstant"])
            c["motor"] = {key: round(rng.uniform(0.01, 5.0), rng.randint(1, 4))}
        return c

    scenario = change()
    scenario["events"] = []
    for _ in range(rng.randint(1, 12)):
        event = change()
        if rng.random() < 0.8:
            event["tick"] = rng.randint(0, 400)
        else:
            event["at"] = round(rng.uniform(0.0, 16.0), 3)
        scenario["events"].append(event)
    return scenario


FIXED = [
    {},
    {"gains": {"Integral": 5, "Derivative": 10}, "setpoint": 1.571},
    {"gravityLoad": True, "springLoad": True, "setpoint": 3.1416,
     "events": [{"tick": 40, "mode": "onoff"}, {"tick": 90, "mode": "feedback"},
                {"at": 5.5, "motorSwitch": "off"}, {"tick": 250, "mode": "onoff"}]},
    {"mode": "onoff", "motor": {"DcVoltage": 12, "IntegrationTime": 0.01},
     "events": [{"tick": 100, "motorSwitch": "off"}, {"tick": 120, "motor": {"DcVoltage": 3}},
                {"tick": 140, "motorSwitch": "on"}, {"tick": 300, "mode": "feedback"}]},
    {"motor": {"FrictionConstant": -50}},
    {"motor": {"IntegrationTime": 0}, "events": []},
    {"motorSwitch": "off", "motor": {"DcVoltage": 5},
     "events": [{"tick": 3, "mode": "onoff"}, {"tick": 50, "motorSwitch": "on"},
                {"tick": 60, "setpoint": 9.999}, {"tick": 61, "mode": "feedback"}]},
]


def compare(program, scenario, ticks, folder):
    path = os.path.join(folder, "scenario.json")
    with open(path, "w") as file:
        json.dump(scenario, file)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([program, "--run", path, "--ticks", str(ticks), "--metrics"],
                          capture_output=True, text=True, env=env)
    if done.returncode not in (0, 1):
        return "exit status %d: %s" % (done.returncode, done.stderr)
    output = done.stdout.splitlines()
    split = output.index("{")
    lines, metrics = output[2:split], json.loads("\n".join(output[split:]))
    expected, start, end = run(scenario, ticks)
    if len(lines) != len(expected):
        return "%d rows, the model has %d" % (len(lines), len(expected))
    for number, (line, row) in enumerate(zip(lines, expected), start=1):
        fields = line.split(",")
        got = [float(fields[0])] + [single(float(f)) for f in fields[1:8]] + [fields[8]]
        if got != list(row[:9]):
            return "tick %d: %s, the model has %s" % (number, line, row)
    if (done.returncode == 1) != (len(expected) < ticks):
        return "exit status %d after %d rows" % (done.returncode, len(expected))
    figures = latest_step(expected, start, end)
    for key, value in metrics.items():
        wanted = figures[key] if figures is not None else None
        if not close(value, wanted):
            return "%s is %s, the model has %s" % (key, value, wanted)
    return None


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(20261222)
    cases = [(s, 400) for s in FIXED] + [(random_scenario(rng), 400) for _ in range(count)]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for index, (scenario, ticks) in enumerate(cases):
            problem = compare(program, scenario, ticks, folder)
            if problem:
                failed += 1
                print("scenario %d %s: %s" % (index, json.dumps(scenario), problem))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
