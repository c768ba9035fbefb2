#!/usr/bin/env python3
"""The yardstick of bm_polyfit_degree5: numpy.polyfit on the same curve.

Not part of the build and no dependency of the project: run it beside
bench_datafit where numpy is installed, with one BLAS thread, e.g.

    OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 python3 numpy_polyfit.py 1000000 5

It prints the wall and processor time of each fit and their medians, in ms.
"""

import statistics
import sys
import time

import numpy


def curve(count):
    # As bench_polyfit.cpp makes it.
    x = 500.0 + 2500.0 * numpy.arange(count, dtype=numpy.float64) / count
    y = 12.0 + 0.02 * x - 3.5e-6 * x * x + 0.3 * numpy.sin(x / 150.0)
    return x, y


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    x, y = curve(count)
    numpy.polyfit(x, y, 5)  # warm-up
    walls = []
    cpus = []
    for _ in range(runs):
        wall = time.perf_counter()
        cpu = time.process_time()
        numpy.polyfit(x, y, 5)
        cpus.append((time.process_time() - cpu) * 1e3)
        walls.append((time.perf_counter() - wall) * 1e3)
    print("numpy.polyfit degree 5, %d points: wall %s ms, cpu %s ms" %
          (count, " ".join("%.1f" % w for w in walls), " ".join("%.1f" % c for c in cpus)))
    print("median wall %.1f ms, median cpu %.1f ms" % (statistics.median(walls), statistics.median(cpus)))


if __name__ == "__main__":
    main()
