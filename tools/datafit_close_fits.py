#!/usr/bin/env python3
"""Writes tests/datafit/fit/close_fit_fixture.h: hard data sets for the fit
with the values of their exact least-squares fits.

The sets have x values bunched at one end of their range, spans from 1e-300
to 1e300, repeated x values (as a Reverse fit of a measured line has) and
every degree; then measured lines of 20,000 points whose x values bunch
(tests/datafit/fit/bunched_lines.h), with their fits at some of the points. The reference is the exact least-squares fit of the doubles,
solved in rational arithmetic (Python's fractions, nothing else needed),
with as many unknowns as the set has distinct x values (at most degree + 1),
as the tool fits. Run it once after changing the sets:

    python3 tools/datafit_close_fits.py > tests/datafit/fit/close_fit_fixture.h
"""

from fractions import Fraction

MAX_DOUBLE = Fraction(1.7976931348623157e308)


def sets():
    """(name, degree, x, y[, carried]): the data sets, deterministic. A set
    whose exact fit is too steep for the 106 bits the tool's fit carries
    (its coefficients in the centred powers more than 2^70 times the span
    of the values) is marked carried = False: the tool refuses it."""
    out = []
    out.append(("three points, one 1e-19 from an end", 2, [0.0, 1e-19, 1.0], [0.0, 1.0, 1.0]))
    out.append(("three points, one 1e-20 from an end", 2, [0.0, 1e-20, 1.0], [0.0, 1.0, 1.0]))
    out.append(("three points, one 1e-17 from an end", 2, [0.0, 1e-17, 1.0], [0.0, 1.0, 1.0]))
    out.append(("three points bunched, one far, least squares", 2,
                [0.0, 1e-19, 2e-19, 1.0], [0.0, 1.0, 0.0, 1.0]))
    out.append(("near 1e6, bunched at both ends", 5,
                [1000000.055739636, 1000000.0000536687, 1000000.9999999994, 1000001.0, 1000001.0,
                 1000000.9999999999, 1000001.0],
                [0.9853193970006613, -0.7252458966901303, -0.5572670745318626, 0.8393442094487755,
                 0.2499843239381978, 0.4539491094113153, -0.5074050845510021]))
    out.append(("seven points near 1e-7", 5,
                [6.895489591098036e-21, 1e-07, 9.999999999999212e-08, 4.932138595389857e-12,
                 9.99999999999993e-08, 9.999999966604999e-08, 9.99991349996848e-08],
                [0.25136271714108305, 0.8906995485539075, -0.7170404877398968, -0.745592831661541,
                 -0.41504133658655484, 0.23250999197436895, 0.2770559801962804], False))
    # 400 points: 399 within 1e-12 of 0, one at 1; a cubic.
    x = [1e-12 * i / 399 for i in range(399)] + [1.0]
    y = [1.0 + 2.0 * v - 3.0 * v * v + 1e-3 * ((i * 7919) % 13) for i, v in enumerate(x)]
    out.append(("400 points, all but one within 1e-12 of 0", 3, x, y))
    # 300 points log-spaced from 1e-3 to 1e6, degree 5.
    x = [10.0 ** (-3.0 + 9.0 * i / 299) for i in range(300)]
    y = [0.5 + 1e-6 * v + ((i * 104729) % 17) * 1e-4 for i, v in enumerate(x)]
    out.append(("300 points log-spaced from 1e-3 to 1e6", 5, x, y))
    # A Reverse fit of a measured line: x repeats and turns back.
    x = [1.86, 2.58, 2.58, 3.1, 2.9, 3.1, 3.35, 3.35]
    y = [200.0, 300.0, 310.0, 400.0, 450.0, 500.0, 600.0, 650.0]
    out.append(("repeated and turning x, as Reverse fits them", 4, x, y))
    out.append(("six points with three x values", 5, [0.0, 0.0, 0.5, 0.5, 1.0, 1.0],
                [1.0, 3.0, 2.0, 2.0, 5.0, 7.0]))
    out.append(("span 1e-300 at 1e-300", 1, [1e-300 * (1 + i) for i in range(6)],
                [1e-300 * (3 + 2 * i) for i in range(6)]))
    out.append(("span 2e300 around 0", 2, [-1e300, -0.5e300, 0.0, 0.5e300, 1e300],
                [1.0, 0.3, 0.0, 0.2, 1.0]))
    out.append(("a line from 1e-300 to 1e300", 1, [1e-300, 1e-100, 1e300], [1.0, 2.0, 3.0]))
    out.append(("y near 1e300", 3, [1.0, 2.0, 3.0, 4.0, 5.0], [1e300, 2e300, 4e300, 3e300, 5e300]))
    out.append(("y near 1e-300", 4, [0.5, 1.5, 2.5, 3.5, 4.5, 5.5],
                [1e-300, 3e-300, 2e-300, 5e-300, 4e-300, 6e-300]))
    out.append(("y below the normal doubles", 1, [1.0, 2.0, 3.0, 4.0], [1e-310, 2e-310, 3e-310, 3.5e-310]))
    out.append(("the smallest y", 1, [1.0, 2.0, 3.0], [5e-324, 1e-323, 1.5e-323]))
    out.append(("y from -1e308 to 1e308", 2, [0.0, 1.0, 2.0, 3.0], [-1e308, 1e308, 1.5e308, -0.5e308]))
    out.append(("2 points, degree 5", 5, [1e-5, 3e-5], [7.0, 8.0]))
    # x from 1e39 to 3e287: near -1, t values 1e-124 apart, which the
    # powers of t lost in 106 bits (the fit was a line that missed a point
    # by 1e10). The parabola through them is far too steep to carry.
    out.append(("three x values from 1e39 to 3e287", 3,
                [1.0326279788191054e+39, 1.88554838488476e+163, 3.442956015783434e+287],
                [-15513964834.0, 5421782604.0, -12990928058.0], False))
    out.append(("six x values from 78 to 1e273", 2,
                [78.20709593309222, 1.3105715497818847e+56, 2.1962173209540108e+110, 3.6803564991633423e+164,
                 6.167433355388755e+218, 1.033520372328301e+273],
                [14580623.5545974, 6032568.6342746, 18012404.8111756, 474532.6952604, 12891839.5100348,
                 -1683589118.090646], False))
    # All values alike but the last, x log-spaced: the powers of t at the
    # bunched points differ by 1e-46, and their solution (coefficients of
    # 1e31) was lost to rounding; the fit was refused.
    out.append(("four x values from 3e-205 to 3e-67, one value apart", 2,
                [2.6268702821088246e-205, 2.7284862940357184e-159, 2.834033148665525e-113, 2.943662903966887e-67],
                [0.0744, 0.0744, 0.0744, 0.0838]))
    # The same x spread with all values alike: the rounding of the higher
    # basis polynomials made the constant steep.
    out.append(("four x values from 5e-34 to 2e77, all values alike", 3,
                [5.278530005468231e-34, 4080.0098249342714, 3.153620450071413e+40, 2.437573037772937e+77],
                [0.0002, 0.0002, 0.0002, 0.0002]))
    # Points so bunched that the least squares is fixed only loosely: the
    # factorisation's solution swung between them to a term of x^4 whose
    # power is beyond the double range at the end (near 1e-319 for the
    # constant), and the fit was refused.
    out.append(("six x values from 4e-162 to 5e79, all values alike", 4,
                [3.6325535881370493e-162, 6.199291056394075e-114, 1.0579667627586732e-65, 1.8055188261367474e-17,
                 3.0812860538585893e+31, 5.2585016607211776e+79],
                [0.258523] * 6))
    out.append(("six x values from 2e8 to 2e104, one value apart", 4,
                [180686385.37994218, 2.7812097572230456e+27, 4.280968761098113e+46, 6.589468300944123e+65,
                 1.0142819280468234e+85, 1.561230409766114e+104],
                [-1102333033.0501223] * 5 + [-275902258.5740292]))
    # Values alike to 1e-10 of their size: a term below the rounding of
    # the largest value is still far above 1e-9 of their span.
    out.append(("values alike to 1e-10, x from 1e16 to 5e29", 2,
                [1.2698858233758054e16, 7.876251031573984e22, 4.8851108635466455e29],
                [0.001315874670645586, 0.001315874670645586, 0.001315874670735669]))
    out.append(("values alike to 1e-10, x from 9e-42 to 3e166", 3,
                [8.749619294422743e-42, 3.477525067081789e+157, 3.246179357296583e+166],
                [2.203826337787949e-129, 2.203826337787949e-129, 2.203826338016382e-129]))
    return out


def few_bunched_sets():
    """(name, degree, bits, x, y): a few points, most of them bunched within
    some units of the last place of x, whose fits are to give the values of
    the exact least-squares fits to 2^-bits of the largest |y|. The fit in a
    basis fitted to the points took rounding for coefficients there, or
    measured its own miss below what it was; 70 bits where the fit is carried
    so far, fewer where its powers of t are too large for 106 bits to carry
    its values further."""
    h = float.fromhex
    return [
        ("eight points, six of them within 3e-14", 5, 70,
         [h(v) for v in ["-0x1.fd6c3cfafcfc0p-1", "-0x1.765e5fa48df94p-1", "-0x1.765e5fa48df5bp-1",
                         "-0x1.765e5fa48df13p-1", "-0x1.765e5fa48deecp-1", "-0x1.765e5fa48deb3p-1",
                         "-0x1.765e5fa48de7bp-1", "0x1.0efb996a0eee9p+2"]],
         [4541197.0, 3332023.0, 3332023.0, 3332023.0, 3332023.0, 3332023.0, 3332023.0, 1466340.0]),
        ("a constant over x = 5e-324 .. 7e113", 5, 70,
         [5e-324, 6.205723273001665e+98, 1.197287045912044e+113, 4.062492648742625e+113, 7.309330002801807e+113,
          2.2586905499784283e+113],
         [1.59e-05] * 6),
        ("a constant over x = 0 .. 1.3e106", 3, 70,
         [1.2720105124399812e+106, 0.0, 1.271747076177546e+106, 1.8271734673809907e+91],
         [213861.66] * 4),
        ("eight points, seven of them within 2e-14", 2, 70,
         [h(v) for v in ["0x1.d7f8683a75127p+2", "0x1.d7f8683a75129p+2", "0x1.d7f8683a75124p+2",
                         "0x1.d7f8683a75134p+2", "0x1.00cfd40e35f3dp+0", "0x1.d7f8683a7512cp+2",
                         "0x1.d7f8683a75129p+2", "0x1.d7f8683a75131p+2"]],
         [h(v) for v in ["0x1.7f5c29d9fd056p+127", "0x1.76239176a8a0fp+127", "0x1.791947ba806c2p+127",
                         "0x1.7bc015de3d962p+127", "-0x1.18f280ef4e7d1p+125", "0x1.7afe4e808079ap+127",
                         "0x1.84bedf9be206fp+127", "0x1.7c49631232f27p+127"]]),
        ("five points, three of them a unit of the last place apart", 3, 70,
         [h(v) for v in ["-0x1.280a9a155b312p+20", "-0x1.280a9a155b311p+20", "-0x1.280a9a155b310p+20",
                         "-0x1.1b373c4dfb926p+20", "-0x1.1babd50a0eacap+20"]],
         [h(v) for v in ["-0x1.6a102e8099af0p-8", "-0x1.65b04cfe35d03p-8", "-0x1.6995d90c510c7p-8",
                         "-0x1.1571eb524f082p-8", "-0x1.133426d730486p-8"]]),
        ("nine points, eight of them within 4e-15, values near 1e-167", 4, 50,
         [h(v) for v in ["0x1.61476e1a8b495p+1", "0x1.61476e1a8b496p+1", "0x1.61476e1a8b490p+1",
                         "0x1.61476e1a8b491p+1", "0x1.61476e1a8b492p+1", "0x1.61476e1a8b494p+1",
                         "0x1.61476e1a8b495p+1", "0x1.61476e1a8b48ep+1", "0x1.60449878c7a06p+1"]],
         [h(v) for v in ["0x1.bf1968949746cp-553", "0x1.bf196894992fap-553", "0x1.bf1968948dba1p-553",
                         "0x1.bf1968948fa2fp-553", "0x1.bf196894918bfp-553", "0x1.bf196894955dap-553",
                         "0x1.bf1968949746cp-553", "0x1.bf19689489e85p-553", "-0x1.04649e0b1b2d9p-553"]]),
    ]


# tests/datafit/fit/bunched_lines.h, with the same double operations: a
# calibration measured in two places, a sweep with a few far points, two
# narrow clusters, a tight cluster and one far point.
BUNCHED_SHAPES = ["two_places", "few_far", "narrow_clusters", "tight_and_one"]


def bunched_line(shape, count):
    if shape == "two_places":
        first, first_from, first_width, second_from, second_width = count // 100, 0.0, 1.0, 100.0, 1.0
    elif shape == "few_far":
        first, first_from, first_width, second_from, second_width = count - 5, 0.0, 1.0, 100.0, 1.0
    elif shape == "tight_and_one":
        first, first_from, first_width, second_from, second_width = count - 1, 0.0, 1e-5, 1.0, 1.0
    else:
        first, first_from, first_width, second_from, second_width = count // 2, 10.0, 0.01, 20.0, 0.01
    second = count - first
    x, y = [], []
    for i in range(count):
        if shape == "few_far" and i >= first:
            v = 20.0 * float(i - first + 1)
        elif shape == "tight_and_one" and i >= first:
            v = second_from
        elif i < first:
            v = first_from + first_width * float(i) / float(first - 1)
        else:
            v = second_from + second_width * float(i - first) / float(second - 1)
        swing = 0.0
        if shape == "tight_and_one" and i < first:
            s = 1.0 * float(i) / float(first - 1)
            swing = s * (1.0 - s) * (0.5 - s)
        x.append(v)
        y.append(12.0 + 0.02 * v - 3.5e-6 * v * v + 1e-3 * float((i * 7919) % 13) + 2.4 * swing)
    return x, y


def bunched_sets():
    """(shape, name, count, degree, indices): bunched lines of 20,000 points,
    and the points at which their exact fits are written: every point of the
    smaller place, every 199th of the rest."""
    out = []
    for shape in BUNCHED_SHAPES:
        for degree in (4, 5):
            count = 20000
            small = {"two_places": range(count // 100), "few_far": range(count - 5, count),
                     "narrow_clusters": range(0), "tight_and_one": range(count - 1, count)}[shape]
            indices = sorted(set(small) | set(range(0, count, 199)) | {count - 1})
            out.append((shape, "%s, %d points, degree %d" % (shape.replace("_", " "), count, degree), count,
                        degree, indices))
    return out


def exact_fit(x, y, degree):
    distinct = []
    for v in x:
        if v not in distinct:
            distinct.append(v)
    n = min(degree + 1, len(distinct))
    xs = [Fraction(v) for v in x]
    ys = [Fraction(v) for v in y]
    # Centred at the first distinct value: the same fit, smaller numbers.
    c = xs[0]
    ts = [v - c for v in xs]
    a = [[sum(t ** (j + k) for t in ts) for k in range(n)] + [sum(w * t ** j for t, w in zip(ts, ys))]
         for j in range(n)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col] / a[col][col]
                a[r] = [u - f * v for u, v in zip(a[r], a[col])]
    b = [a[i][n] / a[i][i] for i in range(n)]

    def value(v):
        t = Fraction(v) - c
        s = Fraction(0)
        for coefficient in reversed(b):
            s = s * t + coefficient
        return s

    # Coefficients of the powers of x: the double check of the tool.
    power = b[:]
    for i in range(n - 1):
        for j in range(n - 2, i - 1, -1):
            power[j] = power[j] - c * power[j + 1]
    return [value(v) for v in x], power


def decimal(value, digits=25):
    if value == 0:
        return "0"
    sign = "-" if value < 0 else ""
    value = abs(value)
    exponent = 0
    while value >= 10:
        value /= 10
        exponent += 1
    while value < 1:
        value *= 10
        exponent -= 1
    mantissa = round(value * 10 ** (digits - 1))
    if mantissa >= 10 ** digits:
        mantissa //= 10
        exponent += 1
    text = str(mantissa)
    return "%s%s.%se%d" % (sign, text[0], text[1:], exponent)


def main():
    print("#ifndef QV_TESTS_DATAFIT_CLOSE_FIT_FIXTURE_H")
    print("#define QV_TESTS_DATAFIT_CLOSE_FIT_FIXTURE_H")
    print()
    print("// Written by tools/datafit_close_fits.py: data sets whose x values bunch")
    print("// at one end of their range, span from 1e-300 to 1e300 or repeat, with the")
    print("// values of their exact least-squares fits at the points (rational")
    print("// arithmetic, to 25 digits). `in_range` is false where the fit's")
    print("// coefficients of the powers of x leave the double range, or where the")
    print("// fit is too steep for the 106 bits the tool's fit carries. Then")
    print("// measured lines whose x values bunch, fitted the same way.")
    print()
    print("#include <QList>")
    print()
    print('#include "bunched_lines.h"')
    print()
    print("struct SCloseFitSet")
    print("{")
    print("    const char *name;")
    print("    int degree;")
    print("    bool in_range;")
    print("    QList<double> x;")
    print("    QList<double> y;")
    print("    QList<long double> fitted;  // the fit at each x")
    print("};")
    print()
    print("inline QList<SCloseFitSet> close_fit_sets()")
    print("{")
    print("    return {")
    for entry in sets():
        name, degree, x, y = entry[:4]
        carried = entry[4] if len(entry) > 4 else True
        fitted, power = exact_fit(x, y, degree)
        in_range = carried and all(abs(p) <= MAX_DOUBLE for p in power)
        print("        {%s," % ('"' + name + '"'))
        print("         %d," % degree)
        print("         %s," % ("true" if in_range else "false"))
        print("         {%s}," % ", ".join(float.hex(v) for v in x))
        print("         {%s}," % ", ".join(float.hex(v) for v in y))
        print("         {%s}}," % ", ".join(decimal(v) + "L" for v in fitted))
    print("    };")
    print("}")
    print()
    print("// A few points, most of them bunched within some units of the last place of")
    print("// x, with the values of their exact least-squares fits at the points, each")
    print("// as the sum of two doubles (106 bits), and how closely the fit is to give")
    print("// them: to 2^-bits of the largest |y|.")
    print("struct SFewBunchedSet")
    print("{")
    print("    const char *name;")
    print("    int degree;")
    print("    int bits;")
    print("    QList<double> x;")
    print("    QList<double> y;")
    print("    QList<double> fitted_high;  // the fit at each x: high + low")
    print("    QList<double> fitted_low;")
    print("};")
    print()
    print("inline QList<SFewBunchedSet> few_bunched_sets()")
    print("{")
    print("    return {")
    for name, degree, bits, x, y in few_bunched_sets():
        fitted, _ = exact_fit(x, y, degree)
        high = [float(v) for v in fitted]
        low = [float(v - Fraction(hv)) for v, hv in zip(fitted, high)]
        print("        {%s," % ('"' + name + '"'))
        print("         %d," % degree)
        print("         %d," % bits)
        print("         {%s}," % ", ".join(float.hex(v) for v in x))
        print("         {%s}," % ", ".join(float.hex(v) for v in y))
        print("         {%s}," % ", ".join(float.hex(v) for v in high))
        print("         {%s}}," % ", ".join(float.hex(v) for v in low))
    print("    };")
    print("}")
    print()
    print("// Lines of tests/datafit/fit/bunched_lines.h, with the values of their exact")
    print("// least-squares fits at some of their points.")
    print("struct SBunchedLineFit")
    print("{")
    print("    const char *name;")
    print("    EBunchedShape shape;")
    print("    int count;")
    print("    int degree;")
    print("    QList<int> at;              // indices of the points")
    print("    QList<long double> fitted;  // the fit there")
    print("};")
    print()
    print("inline QList<SBunchedLineFit> bunched_line_fits()")
    print("{")
    print("    return {")
    for shape, name, count, degree, indices in bunched_sets():
        x, y = bunched_line(shape, count)
        fitted, _ = exact_fit(x, y, degree)
        print("        {%s," % ('"' + name + '"'))
        print("         EBunchedShape::%s," % shape)
        print("         %d," % count)
        print("         %d," % degree)
        print("         {%s}," % ", ".join(str(i) for i in indices))
        print("         {%s}}," % ", ".join(decimal(fitted[i]) + "L" for i in indices))
    print("    };")
    print("}")
    print()
    print("#endif")


if __name__ == "__main__":
    main()
