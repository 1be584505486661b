#!/usr/bin/env python3
"""An independent computation of the frequency view, written from the
README's "Frequency view" alone: the loop gain L(z) = C(z)·z^(-d)·P(z) as
transfer functions of the plant step and the controller, the margins, peaks
and bandwidth by their definitions, and the closed loop's stability from the
roots of its characteristic polynomial. It checks --margins and --bode of
random setups.

Usage: frequency.py PROGRAM [RANDOM_SETUPS]"""

import cmath
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

GRAVITY = 5.0
INTEGRAL_THRESHOLD = struct.unpack("f", struct.pack("f", 0.01))[0]
LOWEST = 1e-3


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Setup:
    """The linear loop of a scenario's starting setup."""

    def __init__(self, scenario):
        motor = scenario.get("motor", {})
        gains = scenario.get("gains", {})
        loop = scenario.get("loop", {})
        self.j = single(motor.get("InertialMoment", 2))
        self.b = single(motor.get("FrictionConstant", 1))
        spring = single(motor.get("SpringConstant", 2))
        self.km = single(motor.get("MotorConstant", 1))
        self.dt = single(motor.get("IntegrationTime", 0.04))
        self.kp = float(gains.get("Proportional", 20))
        self.ki = float(gains.get("Integral", 0))
        self.kd = float(gains.get("Derivative", 0))
        theta = single(round(scenario.get("setpoint", 0) * 1000.0) / 1000.0)
        ks = spring if scenario.get("springLoad") else 0.0
        g = GRAVITY if scenario.get("gravityLoad") else 0.0
        # The restoring torque per rad about the setpoint: the spring's, less
        # the slope of the gravity torque −g·cos θ there.
        self.stiffness = ks - g * math.sin(theta)
        self.delay = loop.get("sensorDelay", 0)
        tf = loop.get("derivativeFilter")
        self.filter = self.dt / (single(tf) + self.dt) if tf else 1.0

    def plant(self):
        """θ per u, one tick: ω' = ω + Δt·α, θ' = θ + Δt·ω', α = (Km·u − b·ω − k·θ)/J,
        as num, den polynomials in q = 1/z (lowest power first)."""
        dt, j = self.dt, self.j
        f11 = 1 - dt * dt * self.stiffness / j
        f12 = dt - dt * dt * self.b / j
        f21 = -dt * self.stiffness / j
        f22 = 1 - dt * self.b / j
        g1 = dt * dt * self.km / j
        g2 = dt * self.km / j
        num = [0.0, g1, f12 * g2 - f22 * g1]
        den = [1.0, -(f11 + f22), f11 * f22 - f12 * f21]
        return num, den

    def controller(self):
        """The new voltage per unit of error, as num, den in q."""
        terms = [([self.kp], [1.0])]
        if self.ki > INTEGRAL_THRESHOLD:
            terms.append(([self.ki * self.dt], [1.0, -1.0]))
        if self.kd != 0.0:
            raw = self.kd / (self.dt + self.dt)
            a = self.filter
            terms.append(([raw * a, 0.0, -raw * a], [1.0, -(1.0 - a)]))
        num, den = [0.0], [1.0]
        for n, d in terms:
            num = add(mul(num, d), mul(n, den))
            den = mul(den, d)
        return num, den

    def loop(self):
        pn, pd = self.plant()
        cn, cd = self.controller()
        return mul(mul(cn, pn), [0.0] * self.delay + [1.0]), mul(cd, pd)

    def sides(self, omega):
        """P (angle per volt) and C·z^(-d) (volt per measured angle) at
        z = e^(jωΔt), each factor evaluated on its own: the expanded product
        would lose the digits that cancel near z = 1."""
        q = cmath.exp(-1j * omega * self.dt)
        pn, pd = self.plant()
        c = self.kp + 0j
        if self.ki > INTEGRAL_THRESHOLD:
            c += self.ki * self.dt / (1 - q)
        if self.kd != 0.0:
            a = self.filter
            c += self.kd / (self.dt + self.dt) * a * (1 - q * q) / (1 - (1 - a) * q)
        return value(pn, q) / value(pd, q), c * q ** self.delay

    def at(self, omega):
        """L at z = e^(jωΔt)."""
        p, c = self.sides(omega)
        return c * p

    def torque_to_angle(self, omega):
        """|P·S|/Km: a torque τ acts on the arm as a voltage τ/Km."""
        p, c = self.sides(omega)
        return abs(p) / self.km / abs(1 + c * p)

    def noise_to_voltage(self, omega):
        """|C·S|: noise on the reading goes through the controller."""
        p, c = self.sides(omega)
        return abs(c) / abs(1 + c * p)

    def at_dc(self):
        """L at z = 1, or None where an integrator makes it infinite."""
        pn, pd = self.plant()
        den = sum(pd)
        if self.ki > INTEGRAL_THRESHOLD or abs(den) <= 1e-12 * sum(abs(c) for c in pd):
            return None
        return self.kp * sum(pn) / den

    def nyquist(self):
        return math.pi / self.dt

    def stable(self):
        num, den = self.loop()
        characteristic = add(den, num)
        while characteristic and characteristic[-1] == 0.0:
            characteristic.pop()
        # z^n·Q(1/z) has the coefficients of Q, highest power of z first.
        roots = polynomial_roots(characteristic)
        largest = max((abs(r) for r in roots), default=0.0)
        return largest, largest < 1.0


def add(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0.0) + (b[i] if i < len(b) else 0.0) for i in range(n)]


def mul(a, b):
    out = [0.0] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for k, y in enumerate(b):
            out[i + k] += x * y
    return out


def value(poly, q):
    total = 0j
    for c in reversed(poly):
        total = total * q + c
    return total


def polynomial_roots(coefficients):
    """The roots of c0·z^n + c1·z^(n−1) + … + cn, by Durand–Kerner."""
    lead = coefficients[0]
    c = [x / lead for x in coefficients]
    n = len(c) - 1
    if n < 1:
        return []
    roots = [(0.4 + 0.9j) ** k for k in range(n)]
    for _ in range(5000):
        worst = 0.0
        for i in range(n):
            p = value(list(reversed(c)), roots[i])
            d = 1.0 + 0j
            for k in range(n):
                if k != i:
                    d *= roots[i] - roots[k]
            step = p / d if d != 0 else 0
            roots[i] -= step
            worst = max(worst, abs(step))
        if worst < 1e-15:
            break
    return roots


def grid(lowest, highest, points):
    ratio = math.log(highest / lowest)
    return [lowest * math.exp(ratio * i / (points - 1)) for i in range(points - 1)] + [highest]


def bisect(lo, hi, f):
    side = f(lo) >= 0
    for _ in range(200):
        if hi - lo <= 1e-14 * hi:
            break
        mid = math.sqrt(lo * hi)
        if (f(mid) >= 0) == side:
            lo = mid
        else:
            hi = mid
    return math.sqrt(lo * hi)


def unwrapped(setup, omegas):
    """The phase in degrees along `omegas`, from (−270°, 90°] at the first,
    followed through frequency steps of at most 0.1 %."""
    phases = []
    previous_omega, previous = None, None
    for omega in omegas:
        l = setup.at(omega)
        if previous is None:
            phase = math.degrees(cmath.phase(l))
            previous = phase - 360 if phase > 90 else phase
        else:
            steps = max(1, math.ceil(math.log(omega / previous_omega) / math.log(1.001)))
            last = setup.at(previous_omega)
            for i in range(1, steps + 1):
                w = previous_omega * (omega / previous_omega) ** (i / steps)
                now = setup.at(w)
                previous += math.degrees(cmath.phase(now / last)) if last != 0 and now != 0 else 0
                last = now
        previous_omega = omega
        phases.append(previous)
    return phases


def margins(setup):
    """The figures by their definitions, on a fine grid refined."""
    nyquist = setup.nyquist()
    omegas = grid(LOWEST, nyquist, 20000)
    values = [setup.at(w) for w in omegas]
    phases = unwrapped(setup, omegas)
    crossovers = []
    for i in range(len(omegas) - 1):
        a, b = abs(values[i]), abs(values[i + 1])
        if (a >= 1) != (b >= 1):
            w = bisect(omegas[i], omegas[i + 1], lambda x: abs(setup.at(x)) - 1)
            pm = math.degrees(cmath.phase(setup.at(w))) + 180
            crossovers.append(("gain", w, pm - 360 if pm > 180 else pm))
        ka = math.floor((phases[i] + 180) / 360)
        kb = math.floor((phases[i + 1] + 180) / 360)
        if ka != kb:
            level = -180 + 360 * max(ka, kb)
            base, lbase = phases[i], values[i]
            w = bisect(omegas[i], omegas[i + 1],
                       lambda x: base + math.degrees(cmath.phase(setup.at(x) / lbase)) - level)
            if w < nyquist * (1 - 1e-9):
                crossovers.append(("phase", w, 1 / abs(setup.at(w))))
    dc = setup.at_dc()
    if dc is not None and dc < 0:
        crossovers.append(("phase", 0.0, 1 / abs(dc)))
    last = values[-1]
    if last.real < 0 and abs(last.imag) <= 1e-9 * abs(last):
        crossovers.append(("phase", nyquist, 1 / abs(last)))
    crossovers.sort(key=lambda c: c[1])
    figures = {"crossovers": crossovers}
    largest, stable = setup.stable()
    figures["stable"], figures["largest"] = stable, largest
    if not stable:
        return figures
    phase = [c for c in crossovers if c[0] == "phase"]
    gain = [c for c in crossovers if c[0] == "gain"]
    if phase:
        best = min(phase, key=lambda c: abs(math.log(c[2])))
        figures["gainMargin"], figures["phaseCrossover_rad_per_s"] = best[2], best[1]
    if gain:
        best = min(gain, key=lambda c: abs(c[2]))
        figures["phaseMargin_deg"], figures["gainCrossover_rad_per_s"] = best[2], best[1]
        delays = [math.radians(c[2] if c[2] >= 0 else c[2] + 360) / c[1] for c in gain]
        figures["delayMargin_s"] = min(delays)
        figures["delayMargin_ticks"] = max(0, math.ceil(min(delays) / setup.dt) - 1)
    s = lambda w: 1 / abs(1 + setup.at(w))
    t = lambda w: abs(setup.at(w)) / abs(1 + setup.at(w))
    for key, f in (("sensitivityPeak", s), ("complementaryPeak", t),
                   ("torqueToAnglePeak_rad_per_Nm", setup.torque_to_angle),
                   ("noiseToVoltagePeak_V_per_rad", setup.noise_to_voltage)):
        i = max(range(len(omegas)), key=lambda k: f(omegas[k]))
        lo, hi = omegas[max(i - 1, 0)], omegas[min(i + 1, len(omegas) - 1)]
        best = max((f(w), w) for w in grid(lo, hi, 2001)) if lo < hi else (f(omegas[i]), omegas[i])
        figures[key] = best[0]
        if key == "sensitivityPeak":
            figures["sensitivityPeakFrequency_rad_per_s"] = best[1]
    low = t(omegas[0])
    for i in range(1, len(omegas)):
        if t(omegas[i]) < low / math.sqrt(2):
            figures["bandwidth_rad_per_s"] = bisect(omegas[i - 1], omegas[i],
                                                    lambda x: t(x) - low / math.sqrt(2))
            break
    return figures


def random_setup(rng):
    scenario = {"gains": {"Proportional": rng.randint(0, 50), "Integral": rng.choice([0, rng.randint(0, 50)]),
                          "Derivative": rng.choice([0, rng.randint(0, 50)])},
                "motor": {"InertialMoment": round(rng.uniform(0.5, 5), 3),
                          "FrictionConstant": round(rng.uniform(0, 3), 3),
                          "SpringConstant": round(rng.uniform(0, 5), 3),
                          "MotorConstant": round(rng.uniform(0.5, 3), 3),
                          "IntegrationTime": rng.choice([0.01, 0.02, 0.04, 0.05])},
                "setpoint": round(rng.uniform(0, 3), 3),
                "springLoad": rng.random() < 0.5,
                "gravityLoad": rng.random() < 0.5}
    loop = {}
    if rng.random() < 0.4:
        loop["sensorDelay"] = rng.randint(1, 4)
    if rng.random() < 0.4:
        loop["derivative"] = "measurement"
    if rng.random() < 0.4:
        loop["derivativeFilter"] = round(rng.uniform(0.02, 0.5), 3)
    if rng.random() < 0.3:
        loop["feedforward"] = True
    if loop:
        scenario["loop"] = loop
    return scenario


FIXED = [
    {"gains": {"Proportional": 20, "Derivative": 5}},
    {"gains": {"Proportional": 10}, "loop": {"sensorDelay": 3}},
    {"gains": {"Proportional": 30, "Integral": 15, "Derivative": 10}, "gravityLoad": True,
     "setpoint": 1.2},
    {"gains": {"Proportional": 25, "Integral": 5, "Derivative": 8}, "gravityLoad": True,
     "setpoint": 0.6, "loop": {"derivative": "measurement", "derivativeFilter": 0.1,
                               "sensorDelay": 2, "feedforward": True}},
]


failures = []
counts = {"stable": 0, "crossovers": 0}


def check(name, holds, detail):
    if not holds:
        failures.append(name)
        print("FAILED %s: %s" % (name, detail))


def near(a, b, relative=0.005, absolute=1e-9):
    if a is None or b is None:
        return a is None and b is None
    return abs(a - b) <= relative * max(abs(a), abs(b)) + absolute


def compare(program, scenario, folder, index):
    path = os.path.join(folder, "setup%d.json" % index)
    with open(path, "w") as file:
        json.dump(scenario, file)
    setup = Setup(scenario)
    done = subprocess.run([program, "--margins", path], capture_output=True, text=True)
    if done.returncode != 0:
        check("setup %d runs" % index, False, done.stderr)
        return
    got = json.loads(done.stdout)
    want = margins(setup)
    counts["stable"] += want["stable"]
    counts["crossovers"] += len(want["crossovers"])
    if abs(want["largest"] - 1) < 1e-6:
        return  # on the unit circle: stability is a matter of rounding
    name = "setup %d %s" % (index, json.dumps(scenario))
    check(name + " stability", got["closedLoopStable"] == want["stable"],
          "%s against %s" % (got["closedLoopStable"], want["stable"]))
    check(name + " crossovers", len(got["crossovers"]) == len(want["crossovers"]),
          "%s against %s" % (got["crossovers"], want["crossovers"]))
    for g, w in zip(got["crossovers"], want["crossovers"]):
        check(name + " crossover", g["kind"] == w[0] and near(g["omega_rad_per_s"], w[1]) and
              near(g["margin"], w[2], absolute=0.01), "%s against %s" % (g, w))
    keys = ["gainMargin", "phaseCrossover_rad_per_s", "phaseMargin_deg", "gainCrossover_rad_per_s",
            "delayMargin_s", "sensitivityPeak", "sensitivityPeakFrequency_rad_per_s",
            "complementaryPeak", "bandwidth_rad_per_s", "torqueToAnglePeak_rad_per_Nm",
            "noiseToVoltagePeak_V_per_rad"]
    for key in keys:
        check(name + " " + key, near(got[key], want.get(key), absolute=0.01 if key == "phaseMargin_deg" else 1e-9),
              "%s against %s" % (got[key], want.get(key)))
    check(name + " delayMargin_ticks", got["delayMargin_ticks"] == want.get("delayMargin_ticks"),
          "%s against %s" % (got["delayMargin_ticks"], want.get("delayMargin_ticks")))
    bode = subprocess.run([program, "--bode", path, "--points", "60"], capture_output=True,
                          text=True)
    rows = [[float(x) for x in line.split(",")] for line in bode.stdout.splitlines()[1:]]
    phases = unwrapped(setup, [r[0] for r in rows])
    for row, phase in zip(rows, phases):
        l = setup.at(row[0])
        magnitude = 20 * math.log10(abs(l))
        ok = (abs(row[1] - magnitude) <= 1e-6 and abs(row[2] - phase) <= 1e-4 and
              abs(row[3] - l.real) <= 1e-6 * abs(l) and abs(row[4] - l.imag) <= 1e-6 * abs(l) and
              abs(row[5] + 20 * math.log10(abs(1 + l))) <= 1e-6 and
              abs(row[6] - magnitude + 20 * math.log10(abs(1 + l))) <= 1e-6 and
              abs(row[7] - 20 * math.log10(setup.torque_to_angle(row[0]))) <= 1e-6 and
              abs(row[8] - 20 * math.log10(setup.noise_to_voltage(row[0]))) <= 1e-6)
        check(name + " bode row", ok, "%s against L = %s, phase %s" % (row, l, phase))


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(2026)
    setups = FIXED + [random_setup(rng) for _ in range(count)]
    with tempfile.TemporaryDirectory() as folder:
        for index, scenario in enumerate(setups):
            compare(program, scenario, folder, index)
    print("%d setups (%d with a stable closed loop, %d crossovers in all), %d failures" %
          (len(setups), counts["stable"], counts["crossovers"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
