#!/usr/bin/env python3
"""The yardstick of the degree-5 fits of bench_polyfit.cpp: numpy.polyfit on
the same sets.

Not part of the build and no dependency of the project: run it beside
bench_datafit where numpy is installed, with one BLAS thread, e.g.

    OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 python3 numpy_polyfit.py 1000000 5

It prints, for each set, the wall and processor time of each fit and their
medians, in ms, and the residual: the sum of the squared misses of the fit
at the points, its polynomial evaluated in extended precision, as
bench_polyfit's counter `residual` is. A set's name may be given as a third
argument to fit that set alone.
"""

import statistics
import sys
import time
import warnings

import numpy


def curve(v):
    return 12.0 + 0.02 * v - 3.5e-6 * v * v + 0.3 * numpy.sin(v / 150.0)


# As bench_polyfit.cpp makes them: bm_polyfit_degree5, the two of
# bm_polyfit_degree5_span_1025, bm_polyfit_degree5_sweep, the three of
# bm_polyfit_degree5_bunched_line and bm_polyfit_degree5_bunched (and
# the far sets below).
def benchmark_curve(count):
    x = 500.0 + 2500.0 * numpy.arange(count, dtype=numpy.float64) / count
    return x, curve(x)


def span_1025(first):
    def make(count):
        v = 1025.0 * numpy.arange(count, dtype=numpy.float64) / (count - 1)
        return first + v, 0.3 * numpy.sin(v / 150.0)
    return make


def sweep(count):
    i = numpy.arange(count, dtype=numpy.float64)
    x = 20.0 * numpy.power(1000.0, i / (count - 1))
    return x, curve(500.0 + 2500.0 * i / count)


# tests/datafit/fit/bunched_lines.h, with the same double operations.
def bunched_line(shape):
    def make(count):
        if shape == "two_places":
            first, places = count // 100, ((0.0, 1.0), (100.0, 1.0))
        elif shape == "few_far":
            first, places = count - 5, ((0.0, 1.0), None)
        elif shape == "tight_and_one":
            first, places = count - 1, ((0.0, 1e-5), (1.0, 0.0))
        else:
            first, places = count // 2, ((10.0, 0.01), (20.0, 0.01))
        second = count - first
        (from_1, width_1), other = places
        parts = [from_1 + width_1 * numpy.arange(first, dtype=numpy.float64) / (first - 1)]
        if other is None:
            parts.append(20.0 * numpy.arange(1, second + 1, dtype=numpy.float64))
        else:
            parts.append(other[0] + other[1] * numpy.arange(second, dtype=numpy.float64) / max(1, second - 1))
        x = numpy.concatenate(parts)
        wobble = ((numpy.arange(count, dtype=numpy.int64) * 7919) % 13).astype(numpy.float64)
        swing = numpy.zeros(count)
        if shape == "tight_and_one":
            s = 1.0 * numpy.arange(first, dtype=numpy.float64) / (first - 1)
            swing[:first] = s * (1.0 - s) * (0.5 - s)
        return x, 12.0 + 0.02 * x - 3.5e-6 * x * x + 1e-3 * wobble + 2.4 * swing
    return make


def bunched(count):
    i = numpy.arange(count, dtype=numpy.float64)
    x = 1e-5 * i / count
    y = 12.0 + 0.3 * numpy.sin(6.0 * i / count)
    x[-1] = 1.0
    y[-1] = 12.0 + 0.3 * numpy.sin(0.5)
    return x, y


# bm_polyfit_cluster_and_far/far_1e6: a cluster over 0..10 and one point
# at 1e6, the curve's values in point order.
def cluster_and_far(count):
    i = numpy.arange(count, dtype=numpy.float64)
    x = 10.0 * i / (count - 1)
    x[-1] = 1e6
    return x, curve(500.0 + 2500.0 * i / count)


# bm_polyfit_noisy_line_far: a noisy line over a cluster and one point on
# the line 1e8 cluster widths away, x as floats, integers or time stamps.
def noisy_line_far(kind):
    def make(count):
        i = numpy.arange(count, dtype=numpy.int64)
        width = {"floats": 10.0, "integers": count - 2.0, "stamps": 0.001 * (count - 2)}[kind]
        start = 1.7e9 if kind == "stamps" else 0.0
        if kind == "floats":
            u = 10.0 * i.astype(numpy.float64) / (count - 2)
        elif kind == "integers":
            u = i.astype(numpy.float64)
        else:
            u = 0.001 * i.astype(numpy.float64)
        x = start + u
        x[-1] = start + 1e8 * width
        noise = 0.96 * (((i * 7919) % 1009).astype(numpy.float64) / 1009.0 - 0.5)
        noise[-1] = 0.0
        return x, 1.0 + 0.05 * (x - start) + noise
    return make


# bm_polyfit_stamp_log: stamps one second apart from 1.7e9, one of which
# reads 0 (or lies 1e6 s early).
def stamp_log(odd_stamp):
    def make(count):
        i = numpy.arange(count, dtype=numpy.float64)
        x = 1.7e9 + i
        x[count // 2] = 1.7e9 + odd_stamp if odd_stamp < 0.0 else odd_stamp
        return x, curve(500.0 + 2500.0 * i / count)
    return make


SETS = {
    "curve": benchmark_curve,
    "span_1025_from_0": span_1025(0.0),
    "span_1025_from_1e9": span_1025(1e9),
    "sweep": sweep,
    "two_places": bunched_line("two_places"),
    "few_far": bunched_line("few_far"),
    "narrow_clusters": bunched_line("narrow_clusters"),
    "tight_and_one": bunched_line("tight_and_one"),
    "bunched": bunched,
    "cluster_and_far_1e6": cluster_and_far,
    "noisy_line_far_floats": noisy_line_far("floats"),
    "noisy_line_far_integers": noisy_line_far("integers"),
    "noisy_line_far_stamps": noisy_line_far("stamps"),
    "stamp_log_one_stamp_0": stamp_log(0.0),
    "stamp_log_one_stamp_1e6_early": stamp_log(-1e6),
}


def residual(coefficients, x, y):
    wide = numpy.longdouble
    values = numpy.polyval(coefficients.astype(wide), x.astype(wide))
    return float(numpy.sum((y.astype(wide) - values) ** 2))


def main():
    warnings.simplefilter("ignore")  # numpy's "poorly conditioned" on the bunched sets
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    names = [sys.argv[3]] if len(sys.argv) > 3 else list(SETS)
    for name in names:
        x, y = SETS[name](count)
        coefficients = numpy.polyfit(x, y, 5)  # warm-up
        walls = []
        cpus = []
        for _ in range(runs):
            wall = time.perf_counter()
            cpu = time.process_time()
            numpy.polyfit(x, y, 5)
            cpus.append((time.process_time() - cpu) * 1e3)
            walls.append((time.perf_counter() - wall) * 1e3)
        print("%s: numpy.polyfit degree 5, %d points: wall %s ms, cpu %s ms" %
              (name, count, " ".join("%.1f" % w for w in walls), " ".join("%.1f" % c for c in cpus)))
        print("%s: median wall %.1f ms, median cpu %.1f ms, residual %.17g" %
              (name, statistics.median(walls), statistics.median(cpus), residual(coefficients, x, y)))


if __name__ == "__main__":
    main()
