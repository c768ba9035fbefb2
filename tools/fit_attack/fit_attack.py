#!/usr/bin/env python3
"""Random point sets through the fitting page, checked exactly.

Builds point sets of 2 to 7 points (or large ones), x spread, far from 0,
clustered at one end, log-spaced or repeated, spans from 1e-300 to 1e300,
every degree, with and without Reverse (and with --kinds places, measured in
one to three narrow places with a few far points, repeated and neighbouring
x values; with --kinds steep, a cluster and one to three points 1e4 to 1e9
of its width from it; with --edge, a grid of such sets at the edge of what
the fit can hold, 1e2 to 1e12 of the cluster's width); runs them through the fitting page (the driver
qv_fit_attack_driver, built with the tests in build/tools) and checks in
exact rational arithmetic:

  fit     the tool's fit (its centred form, taken exactly) against the exact
          least-squares fit of the doubles, with as many unknowns as the tool
          fits (no more than the distinct x values)
  values  the fit's values as the tool computes them (the calculated column,
          the chart, the C comment's reference) against its polynomial
  meets   where as many distinct points as unknowns fix the polynomial: the
          formula text against the points
  bounds  the formula's range bounds read back as the lowest and highest x
  text    the formula text, evaluated exactly, against the fit, and the
          log's warning where the text says it misses
  compile every C function compiled with -std=c99 -Wall -Wextra -Werror by each
          compiler (gcc and clang by default)
  code    the compiled function called with the float nearest each x, against
          the fit and the comment above the function, and the log's warning
  compare with --compare, the same sets through another build's driver:
          every set fitted by one and refused by the other, or fitted
          otherwise (values, formula, route)

Only the Python standard library is needed. A finding is printed with its
set, as a reproducer; a first line counts how the fits were solved (from the
sums of one pass, in a basis fitted to the points, or factorised point by
point) or refused (with or without factorising the points). Examples:
  tools/fit_attack/fit_attack.py build/tools/qv_fit_attack_driver --count 500
  tools/fit_attack/fit_attack.py build/tools/qv_fit_attack_driver --count 0 --edge 10,1000 \
      --compare ../old/build/tools/qv_fit_attack_driver
"""
import argparse
import json
import math
import os
import random
import re
import struct
import subprocess
import tempfile
from decimal import Decimal
from fractions import Fraction

KINDS = ["uniform", "far", "veryfar", "cluster", "log", "span", "dup"]
# Asked for by --kinds only, so that the default sets of a seed stay as they were.
MORE_KINDS = ["places", "steep"]

COMMENT = re.compile(r"/\* In float arithmetic this function misses the fitted values by up to (\S+) "
                     r"\(range (\d+), at ([xy])(\d+) = (\S+)\)\. \*/")
TEXT_WARNING = re.compile(r"The formula of range (\d+) gives the fitted values only to within (\S+)\.")
CODE_WARNING = re.compile(r"Generated code, but in float arithmetic it misses the fitted values by up to (\S+) ")
TERM = re.compile(r"\s*([+-]?)\s*(\d+(?:\.\d*)?)(?: \* ([xy])(?:\^(\d))?)?")


# ------------------------------------------------------------------ point sets
def magnitude(rng, low=-300, high=300):
    return 10.0 ** rng.uniform(low, high)


def make_x(rng, n, kind):
    if kind == "uniform":
        a = magnitude(rng) * rng.choice([-1, 1])
        b = a + magnitude(rng) * rng.choice([-1, 1])
        if not math.isfinite(b):
            b = a / 2
        xs = sorted(a + (b - a) * rng.random() for _ in range(n))
    elif kind in ("far", "veryfar"):
        x0 = (magnitude(rng, 0, 12) if kind == "far" else magnitude(rng, 8, 250)) * rng.choice([-1, 1])
        step = abs(x0) * 10.0 ** (rng.uniform(-15, -1) if kind == "far" else rng.uniform(-15.5, -3))
        xs = [x0 + step * i for i in range(n)]
    elif kind == "cluster":  # all but one point at one end of a wide range
        low = magnitude(rng, -300, 10) * rng.choice([-1, 0, 1])
        span = magnitude(rng)
        step = span * 10.0 ** rng.uniform(-25, -3)
        xs = [low + step * i for i in range(n - 1)] + [low + span]
        if rng.random() < 0.5:
            xs = [2 * low + span - v for v in xs]
    elif kind == "log":
        a = rng.uniform(-300, 299)
        b = rng.uniform(a, 300)
        xs = [10.0 ** (a + (b - a) * i / max(1, n - 1)) for i in range(n)]
    elif kind == "span":  # symmetric, huge or tiny
        m = magnitude(rng)
        xs = sorted(m * rng.uniform(-1, 1) for _ in range(n))
        xs[0], xs[-1] = -m, m
    elif kind == "places":  # measured in one to three narrow places, perhaps with a few far points
        places = rng.randint(1, min(3, n))
        if rng.random() < 0.3:  # at any scale
            low = magnitude(rng) * rng.choice([-1, 0, 1])
            span = abs(low) * 10.0 ** rng.uniform(-12, 3) if low else magnitude(rng)
        else:
            low = magnitude(rng, -6, 6) * rng.choice([-1, 0, 1])
            span = magnitude(rng, -6, 6)
        width = span * 10.0 ** rng.uniform(-8, -1)
        far = rng.randint(0, min(5, n - 1)) if places == 1 else rng.randint(0, min(2, n - places))
        starts = [low] + sorted(low + span * rng.random() for _ in range(places - 2)) + [low + span - width]
        starts = starts[:places]
        shares = [rng.random() ** 3 for _ in range(places)]
        counts = [max(1, int((n - far) * w / sum(shares))) for w in shares]
        counts[-1] = max(1, n - far - sum(counts[:-1]))
        xs = []
        for start, count in zip(starts, counts):
            xs += [start + width * i / max(1, count - 1) for i in range(count)]
        xs += [low + span * rng.uniform(0.05, 1.0) for _ in range(far)]
        if places == 1 and far == 0:
            xs.append(low + span)
        if rng.random() < 0.3:  # repeated x values
            xs = [rng.choice(xs) if rng.random() < 0.2 else v for v in xs]
        if rng.random() < 0.2:  # x values a unit of the last place apart
            xs = [math.nextafter(v, math.inf) if rng.random() < 0.2 else v for v in xs]
        xs = sorted(xs)
    elif kind == "steep":  # a cluster and one to three points far from it: the farther, the steeper the fit
        width = magnitude(rng, -6, 4)
        low = rng.choice([0.0, magnitude(rng, -3, 6) * rng.choice([-1, 1])])
        far = rng.randint(1, max(1, min(3, n - 2)))
        xs = [low + width * i / max(1, n - far - 1) for i in range(n - far)]
        xs += [low + width * 10.0 ** rng.uniform(4, 9) * rng.choice([-1, 1]) for _ in range(far)]
        if rng.random() < 0.3:  # repeated x values
            xs = [xs[i - i % 2] for i in range(len(xs))]
        xs = sorted(xs)
    elif kind == "dup":
        base = make_x(rng, max(1, n // 2), rng.choice(["uniform", "far", "log"]))
        xs = sorted(rng.choice(base) for _ in range(n))
    else:
        raise ValueError(kind)
    return [x for x in xs if math.isfinite(x)] or [0.0]


def make_y(rng, xs, degree):
    """A random polynomial in the centred x, with or without noise, random
    values, or a large offset with a small span; at a random magnitude, often
    written with a few decimals as a data file holds them."""
    kind = rng.random()
    mag = magnitude(rng, -12, 12) if rng.random() < 0.7 else magnitude(rng)
    low, high = min(xs), max(xs)
    centre = 0.5 * low + 0.5 * high
    half = (0.5 * high - 0.5 * low) or 1.0
    coefficients = [rng.uniform(-1, 1) for _ in range(degree + 1)]
    ys = []
    for x in xs:
        t = (x - centre) / half
        p = sum(a * t ** k for k, a in enumerate(coefficients))
        if kind < 0.5:
            v = p * mag
        elif kind < 0.8:
            v = (p + rng.gauss(0, 0.01)) * mag
        elif kind < 0.9:
            v = rng.uniform(-1, 1) * mag
        else:
            v = mag * (1 + 1e-10 * p)
        ys.append(v if math.isfinite(v) else 0.0)
    if rng.random() < 0.6 and 1e-10 < mag < 1e12:
        decimals = rng.randint(0, 9)
        ys = [float(f"{v:.{decimals}f}") for v in ys]
    return ys


def measured_curve(n):
    """A measured-like curve in point order, whatever the x values."""
    values = []
    for i in range(n):
        u = 500.0 + 2500.0 * i / n
        values.append(12.0 + 0.02 * u - 3.5e-6 * u * u + 0.3 * math.sin(u / 150.0))
    return values


def edge_sets(rng, sizes):
    """Sets at the edge of what the fit can hold: for each size, a cluster
    (x 0..10, 1..1.0001, -10..0, 0..10 with each x repeated, integers from
    0, or time stamps 1.7e12 + 1000 i) and one point 1e2 to 1e12 of its
    width from it, by factors of 10^0.5 (with "two far", one point on each
    side, at half and all of that distance), at every degree; the values a
    measured-like curve in point order, as make_y makes them, or a line in
    x with noise (the far point's value on the line, so that a fit may miss
    the cluster's by more than its noise: the factorisation decides)."""
    sets = []
    for n in sizes:
        for shape in ("wide", "tight", "negative", "repeated", "integer", "stamp", "two far"):
            low, width = {"tight": (1.0, 1e-4), "negative": (-10.0, 10.0), "integer": (0.0, float(max(1, n - 2))),
                          "stamp": (1.7e12, 1000.0 * max(1, n - 2))}.get(shape, (0.0, 10.0))
            whole = shape in ("integer", "stamp")
            size = n - 2 if shape == "two far" else n - 1
            cluster = [low + width * i / max(1, size - 1) for i in range(size)]
            if whole:
                cluster = [float(round(v)) for v in cluster]
            if shape == "repeated":
                cluster = [cluster[i - i % 2] for i in range(size)]
            for step in range(21):
                distance = width * 10.0 ** (2 + step / 2)
                far = float(round(low + width + distance)) if whole else low + width + distance
                if shape == "negative":
                    xs = [low - distance] + cluster
                elif shape == "two far":
                    xs = [low - 0.5 * distance] + cluster + [far]
                else:
                    xs = cluster + [far]
                for degree in range(1, 6):
                    for values in ("curve", "random", "noisy line"):
                        if values == "curve":
                            ys = measured_curve(n)
                        elif values == "random":
                            ys = make_y(rng, xs, degree)
                        else:
                            ys = [1.0 + 0.5 * (x - low) / width + rng.uniform(-0.5, 0.5) for x in xs]
                        sets.append({"kind": "edge %s %s" % (shape, values), "degree": degree, "x": xs, "y": ys,
                                     "reverse": False})
    return sets


def make_set(rng, kinds, points):
    kind = rng.choice(kinds)
    xs = make_x(rng, points or rng.randint(2, 7), kind)
    degree = rng.randint(3, 5) if kind == "veryfar" else rng.randint(1, 5)
    return {"kind": kind, "degree": degree, "x": xs, "y": make_y(rng, xs, degree), "reverse": rng.random() < 0.3}


# ------------------------------------------------------------------ exact values
def hex_fraction(text):
    """A C hex float ("%a", "%La") as an exact fraction."""
    t = text.strip().lower()
    negative = t.startswith("-")
    t = t.lstrip("+-")
    mantissa, _, exponent = t[2:].partition("p")
    whole, _, fraction = mantissa.partition(".")
    value = Fraction(int((whole or "0") + fraction, 16)) * Fraction(2) ** (int(exponent or "0") - 4 * len(fraction))
    return -value if negative else value


def distinct_count(xs, limit):
    seen = []
    for v in xs:
        if v not in seen:
            seen.append(v)
            if len(seen) == limit:
                break
    return len(seen)


def exact_least_squares(xs, ys, unknowns, centre=None, coefficients=False):
    """The least-squares polynomial of the doubles, exactly (normal equations
    in rationals, so their condition does not matter), as a function; with
    `coefficients`, its coefficients of the powers of x - centre."""
    X = [Fraction(v) for v in xs]
    Y = [Fraction(v) for v in ys]
    centre = (max(X) + min(X)) / 2 if centre is None else Fraction(centre)
    powers = [[Fraction(1)] * len(X)]
    for _ in range(2 * unknowns - 2):
        powers.append([p * (x - centre) for p, x in zip(powers[-1], X)])
    sums = [sum(p) for p in powers]
    A = [[sums[i + j] for j in range(unknowns)] for i in range(unknowns)]
    b = [sum(p * y for p, y in zip(powers[i], Y)) for i in range(unknowns)]
    for i in range(unknowns):
        pivot = next(r for r in range(i, unknowns) if A[r][i] != 0)
        A[i], A[pivot] = A[pivot], A[i]
        b[i], b[pivot] = b[pivot], b[i]
        for r in range(i + 1, unknowns):
            f = A[r][i] / A[i][i]
            if f:
                for c in range(i, unknowns):
                    A[r][c] -= f * A[i][c]
                b[r] -= f * b[i]
    a = [Fraction(0)] * unknowns
    for i in reversed(range(unknowns)):
        a[i] = (b[i] - sum(A[i][j] * a[j] for j in range(i + 1, unknowns))) / A[i][i]
    if coefficients:
        return a
    return lambda x: horner(a, Fraction(x) - centre)


def carried(xs, ys, degree):
    """Whether the exact least-squares fit is one the tool should give: its
    coefficients in the powers of t = (x - centre) / scale (as the tool
    centres and scales) within 2^50 of the span of the values, its
    coefficients of the powers of x and its terms at the ends well inside
    the double range, and x values that t tells apart by far."""
    low, high = min(xs), max(xs)
    centre = 0.5 * low + 0.5 * high
    half = 0.5 * high - 0.5 * low
    distinct = sorted(set(xs))
    unknowns = min(degree + 1, len(distinct))
    if half > 0:
        if min(b - a for a, b in zip(distinct, distinct[1:])) < math.ldexp(half, -1000):
            return False
        scale = Fraction(2) ** math.frexp(half)[1] if math.frexp(half)[0] != 0.5 else Fraction(half)
    else:
        scale = Fraction(1)
    span = max(ys) - min(ys)
    reference = Fraction(span if span > 0 else max(abs(min(ys)), abs(max(ys))))
    if reference == 0:
        return True
    a = exact_least_squares(xs, ys, unknowns, centre, coefficients=True)
    if sum(abs(c) * scale ** k for k, c in enumerate(a)) > 2 ** 50 * reference:
        return False
    power = a[:]  # into powers of x: shift by -centre
    for i in range(unknowns - 1):
        for j in range(unknowns - 2, i - 1, -1):
            power[j] = power[j] - Fraction(centre) * power[j + 1]
    reach = Fraction(max(abs(low), abs(high)))
    if not all(abs(c) <= Fraction(1e300) and abs(c) * reach ** k <= Fraction(1e300) for k, c in enumerate(power)):
        return False
    # The tool refuses a polynomial whose double coefficients give no number
    # at the ends of the range, computed as it computes them: the powers of
    # x by repeated products in double (x^2 of 1e174 is infinite, however
    # small its coefficient), terms below its rounding residue left out.
    residue = Fraction(2) ** -53 * reference
    double = [0.0 if abs(c) * reach ** k <= residue else float(c) for k, c in enumerate(power)]
    for end in (low, high):
        total, p = 0.0, 1.0
        for c in double:
            if c != 0.0:
                total += c * p
            p *= end
        if not math.isfinite(total):
            return False
    return True


def horner(coefficients, t):
    total = Fraction(0)
    for c in reversed(coefficients):
        total = total * t + c
    return total


def tool_fit(out):
    """The tool's fit, 2^exponent sum b_k ((x - centre) / scale)^k, exactly
    (each b_k a sum of two doubles)."""
    if "basis" not in out:
        return None
    centre, scale = hex_fraction(out["centre"]), hex_fraction(out["scale"])
    power = Fraction(2) ** out.get("exponent", 0)
    basis = [(hex_fraction(hi) + hex_fraction(lo)) * power for hi, lo in out["basis"]]
    return lambda x: horner(basis, (Fraction(x) - centre) / scale)


def polynomial(text, variable):
    """A polynomial text as {power: exact coefficient}."""
    coefficients = {}
    position = 0
    while position < len(text):
        m = TERM.match(text, position)
        if not m or m.end() == position:
            raise ValueError("polynomial text not understood at %r" % text[position:position + 40])
        sign, number, var, power = m.groups()
        if var is not None and var != variable:
            raise ValueError("variable %s" % var)
        k = 0 if var is None else (1 if power is None else int(power))
        value = Fraction(Decimal(number))
        coefficients[k] = coefficients.get(k, 0) + (-value if sign == "-" else value)
        position = m.end()
    return lambda x: sum(c * Fraction(x) ** k for k, c in coefficients.items())


def nearest_float(x):
    try:
        return struct.unpack("f", struct.pack("f", x))[0]
    except OverflowError:  # rounds beyond the float range
        return math.copysign(math.inf, x)


def float_literal(x):
    f = nearest_float(x)
    if math.isinf(f):
        return "-INFINITY" if f < 0 else "INFINITY"
    return f.hex() + "f"


def float_spacing(v):
    """The spacing of floats above the float nearest v."""
    f = nearest_float(v)
    if math.isinf(f):
        return math.inf
    bits = struct.unpack("I", struct.pack("f", f))[0]
    up = bits + 1 if f > 0 or bits == 0 else bits - 1
    if f == 0 and bits == 0x80000000:
        up = 1
    return abs(struct.unpack("f", struct.pack("I", up))[0] - f)


def shown_decimals(values):
    most = 0
    for v in values:
        if math.isfinite(v):
            text = repr(v)
            text = text[:-2] if text.endswith(".0") else text
            exponent = Decimal(text).as_tuple().exponent
            most = max(most, -exponent)
    return most


def extended_unit(value):
    """A unit of the last digit of a 64-bit mantissa at |value|."""
    value = abs(float(value))
    return math.ldexp(1.0, math.frexp(value)[1] - 64) if value > 0 else 0.0


def miss_of(got, want):
    return float(abs(Fraction(got) - want)) if math.isfinite(got) else math.inf


# ------------------------------------------------------------------ running
def run_driver(driver, sets):
    lines = []
    for s in sets:
        parts = ["1" if s["reverse"] else "0", str(s["degree"]), str(len(s["x"]))]
        for x, y in zip(s["x"], s["y"]):
            parts += [float(x).hex(), float(y).hex()]
        lines.append(" ".join(parts))
    p = subprocess.run([driver], input="\n".join(lines) + "\n", capture_output=True, text=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if p.returncode != 0:
        raise RuntimeError("the driver failed: " + p.stderr[-2000:])
    outs = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
    if len(outs) != len(sets):
        raise RuntimeError("the driver answered %d of %d sets" % (len(outs), len(sets)))
    return outs


def compile_and_run(jobs, compilers, folder):
    """jobs: (name, code, float literals). Returns {compiler: {name: results}},
    or raises with the compiler's message."""
    source = ["#include <math.h>", "#include <stdio.h>", ""]
    for name, code, _ in jobs:
        source.append(re.sub(r"\bpiecewise\d+\b", name, code))
    for name, _, arguments in jobs:
        source.append("static const float %s_args[] = {%s};" % (name, ", ".join(arguments)))
    source.append("int main(void) {")
    for name, _, _ in jobs:
        source.append('\tfor (unsigned i = 0; i < sizeof %s_args / sizeof %s_args[0]; ++i) printf("%%a\\n", '
                      '(double)%s(%s_args[i]));' % (name, name, name, name))
    source.append("\treturn 0;\n}\n")
    path = os.path.join(folder, "functions.c")
    with open(path, "w") as f:
        f.write("\n".join(source))
    results = {}
    for compiler in compilers:
        program = os.path.join(folder, "functions_" + compiler)
        p = subprocess.run([compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", "-o", program, path, "-lm"],
                           capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError(compiler + ": " + p.stderr[:3000])
        printed = subprocess.run([program], capture_output=True, text=True, check=True).stdout.split()
        values = [float(v) if v.lstrip("-") in ("nan", "inf") else float.fromhex(v) for v in printed]
        results[compiler] = {}
        for name, _, arguments in jobs:
            results[compiler][name], values = values[:len(arguments)], values[len(arguments):]
    return results


# ------------------------------------------------------------------ checks
def check(s, out, compiled, note):
    variable, result = ("y", "x") if s["reverse"] else ("x", "y")
    logs = out["logs"]
    if any(level == 2 for level, _ in logs) or not out["range"]:
        s["refused"] = [text for level, text in logs if level == 2]
        if len(s["x"]) <= 4000 and carried(s["x"], s["y"], s["degree"]):
            note("refused", "refused, though the exact least-squares fit is far from too steep and inside the "
                 "double range")
        return
    first, last = out["range"][0]
    xs, ys = s["x"][first:last + 1], s["y"][first:last + 1]
    span = max(ys) - min(ys)
    tolerance = 1e-9 * (span if span > 0 else max(abs(min(ys)), abs(max(ys))))
    fit = tool_fit(out)
    fitted = [fit(x) for x in xs]
    shown = [Fraction(Decimal(v)) for v in out["values"][first:last + 1]]
    unknowns = distinct_count(xs, s["degree"] + 1)

    if len(xs) <= 4000:
        exact = exact_least_squares(xs, ys, unknowns)
        worst = max(float(abs(f - exact(x))) for f, x in zip(fitted, xs))
        if worst > tolerance:
            note("fit", "misses the exact least squares by %.3g (tolerance %.3g)" % (worst, tolerance))
    # The values are computed in extended precision (64 bits) where the
    # fit's coefficients are small, and shown as doubles: some units of its
    # last digit at the value's size are as near as they need to come.
    misses = [(float(abs(a - b)), max(tolerance, 16 * extended_unit(a))) for a, b in zip(fitted, shown)]
    worst = max(misses)
    if any(miss > allowed for miss, allowed in misses):
        note("values", "the fit's values as computed miss its polynomial by %.3g (tolerance %.3g, or 16 units "
             "of extended precision)" % worst)

    m = re.match(r"\((\S+)<=%s<=(\S+)\): %s = (.*)$" % (variable, result), out["formula"].strip())
    if not m:
        note("text", "formula line not understood: %r" % out["formula"][:200])
        return
    low, high, text = m.groups()
    if float(low) != min(xs) or float(high) != max(xs):
        note("bounds", "bounds %s, %s for %r, %r" % (low, high, min(xs), max(xs)))
    try:
        written = polynomial(text, variable)
    except ValueError as e:
        note("text", str(e))
        return
    miss = max(float(abs(written(x) - f)) for x, f in zip(xs, fitted))
    warning = next((TEXT_WARNING.search(t) for _, t in logs if TEXT_WARNING.search(t)), None)
    s["text warning"] = warning is not None
    if miss > tolerance * (1 + 1e-6):
        if not warning:
            note("text", "the formula text misses the fit by %.3g (tolerance %.3g), no warning" % (miss, tolerance))
        elif float(warning.group(2)) < 0.99 * miss:
            note("text", "the warning says within %s, the text misses by %.3g" % (warning.group(2), miss))
    elif warning:
        note("text", "a warning, but the text misses by %.3g (tolerance %.3g)" % (miss, tolerance))
    if len(xs) == unknowns and len(set(xs)) == len(xs):
        miss = max(float(abs(written(x) - Fraction(y))) for x, y in zip(xs, ys))
        if miss > tolerance * (1 + 1e-6):
            note("meets", "%d points fix the polynomial; the formula text misses them by %.3g (tolerance %.3g)"
                 % (len(xs), miss, tolerance))

    if compiled is None:
        return
    comment = COMMENT.search(out["code"])
    s["comment"] = comment is not None
    warned = any(CODE_WARNING.search(t) for _, t in logs)
    step = 0.5 * 10.0 ** -shown_decimals(ys)
    for compiler, results in compiled.items():
        misses = [miss_of(v, f) for v, f in zip(results, fitted)]
        worst = max(misses)
        worst_at = xs[misses.index(worst)]
        worst_shown = max(miss_of(v, f) for v, f in zip(results, shown))
        beyond_float = any(not (mi <= max(tolerance, float_spacing(float(f)))) for mi, f in zip(misses, fitted))
        beyond_data = not (worst <= step)
        s["nan"] = s.get("nan") or any(math.isnan(v) for v in results)
        same = (lambda said, real: real == said or abs(said - real) <= 0.006 * real)
        if comment:
            said = float(comment.group(1))
            if not same(said, worst):
                kind = "values" if same(said, worst_shown) else "code"
                note(kind, "%s: the comment says %s (at %s), the function misses the fit by %.6g at %r"
                     % (compiler, comment.group(1), comment.group(5), worst, worst_at))
        elif beyond_float or beyond_data:
            kind = "values" if worst_shown <= max(tolerance, step) else "code"
            note(kind, "%s: no comment, the function misses the fit by %.6g at %r (tolerance %.3g, data step %.3g)"
                 % (compiler, worst, worst_at, tolerance, step))
        # The warning is the tool's own reckoning, against its values.
        if warned != (not (worst_shown <= step)):
            note("code", "%s: the function misses the fit's values by %.3g, the data step is %.3g, and the log %s"
                 % (compiler, worst_shown, step, "warns" if warned else "does not warn"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("driver", help="build/tools/qv_fit_attack_driver")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300, help="sets of 2 to 7 points")
    parser.add_argument("--large", type=int, default=0, help="sets of 1000 to 3000 points")
    parser.add_argument("--points", type=int, default=200000, help="points of each --huge set")
    parser.add_argument("--huge", type=int, default=0, help="sets of --points points")
    parser.add_argument("--kinds", default=",".join(KINDS), help="of " + ",".join(KINDS + MORE_KINDS))
    parser.add_argument("--compilers", default="gcc,clang")
    parser.add_argument("--sets", help="a JSON file of further sets: a list of {name, degree, reverse, x, y}; "
                        "each is reported by name")
    parser.add_argument("--edge", help="sizes (comma-separated) of the grid of sets at the edge of what the fit "
                        "can hold (see edge_sets)")
    parser.add_argument("--compare", help="another build's qv_fit_attack_driver: the sets through it too, and "
                        "every set it fits or refuses otherwise reported")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    kinds = args.kinds.split(",")
    sets = []
    if args.sets:
        with open(args.sets) as f:
            for given in json.load(f):
                sets.append({"kind": given.get("name", "given"), "name": given.get("name", "given"),
                             "degree": int(given["degree"]), "reverse": bool(given.get("reverse")),
                             "x": [float(v) for v in given["x"]], "y": [float(v) for v in given["y"]]})
    sets += [make_set(rng, kinds, 0) for _ in range(args.count)]
    sets += [make_set(rng, kinds, rng.randint(1000, 3000)) for _ in range(args.large)]
    sets += [make_set(rng, kinds, args.points) for _ in range(args.huge)]
    if args.edge:
        sets += edge_sets(rng, [int(v) for v in args.edge.split(",")])
    outs = run_driver(args.driver, sets)
    compilers = args.compilers.split(",")
    findings = []
    with tempfile.TemporaryDirectory() as folder:
        jobs = [(i, ("piecewise_%d" % i, o["code"], [float_literal(x) for x in s["x"][o["range"][0][0]:o["range"][0][1] + 1]]))
                for i, (s, o) in enumerate(zip(sets, outs)) if o["code"] and o["range"]]
        compiled = {}
        for start in range(0, len(jobs), 50):
            batch = jobs[start:start + 50]
            try:
                results = compile_and_run([job for _, job in batch], compilers, folder)
                for i, job in batch:
                    compiled[i] = {c: results[c][job[0]] for c in compilers}
            except RuntimeError:
                for i, job in batch:  # one at a time, to name the one that fails
                    try:
                        results = compile_and_run([job], compilers, folder)
                        compiled[i] = {c: results[c][job[0]] for c in compilers}
                    except RuntimeError as e:
                        findings.append(("compile", sets[i], str(e)[:600]))
        for i, (s, o) in enumerate(zip(sets, outs)):
            check(s, o, compiled.get(i), lambda kind, message, s=s: findings.append((kind, s, message)))
    if args.compare:
        alike = {True: 0, False: 0}
        for s, o, other in zip(sets, outs, run_driver(args.compare, sets)):
            fitted, other_fitted = "basis" in o, "basis" in other
            if fitted != other_fitted:
                findings.append(("compare", s, "%s here, %s by %s" % ("fitted" if fitted else "refused",
                                 "fitted" if other_fitted else "refused", args.compare)))
                continue
            alike[fitted] += 1
            if fitted and any(o.get(key) != other.get(key) for key in ("values", "formula", "route", "basis", "centre", "scale")):
                findings.append(("compare", s, "fitted otherwise by %s: route %s, there %s" % (
                    args.compare, o.get("route"), other.get("route"))))

    counts = {}
    for kind, _, _ in findings:
        counts[kind] = counts.get(kind, 0) + 1
    routes = {}
    for o in outs:
        routes[o.get("route", "refused")] = routes.get(o.get("route", "refused"), 0) + 1
    print("solved by: %s" % ", ".join("%s %d" % item for item in sorted(routes.items())))
    if args.compare:
        print("by %s too: %d fitted, %d refused (fits compared by their values, formula, route and centred form to the bit)"
              % (args.compare, alike[True], alike[False]))
    print("%d sets, %d refused, %d text warnings, %d code comments, %d functions that return NaN at an infinite "
          "float argument; findings: %s"
          % (len(sets), sum(1 for s in sets if s.get("refused")), sum(1 for s in sets if s.get("text warning")),
             sum(1 for s in sets if s.get("comment")), sum(1 for s in sets if s.get("nan")), counts or "none"))
    for s, o in zip(sets, outs):
        if "name" in s:
            said = [message for kind, t, message in findings if t is s]
            print("set %s: %s; %s" % (s["name"], "refused (%s)" % "; ".join(s["refused"]) if s.get("refused")
                                      else o["formula"].strip()[:300], "; ".join(said) if said else "holds"))
    for kind, s, message in findings:
        print("[%s] %s\n    %s degree %d%s, %d points: x = %s, y = %s" % (
            kind, message, s["kind"], s["degree"], ", Reverse" if s["reverse"] else "", len(s["x"]),
            [repr(v) for v in s["x"][:7]], [repr(v) for v in s["y"][:7]]))


if __name__ == "__main__":
    main()
