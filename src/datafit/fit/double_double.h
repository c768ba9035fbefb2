#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_H

#include <cmath>

// A number held as the unevaluated sum hi + lo of two doubles, about 106
// bits: the working precision of the fit. Sums and products are built on
// the error-free transformations of doubles (the rounded result and its
// exact error), so the arithmetic is plain double arithmetic, fast where
// long double is not. Meant for values well inside the double range: a
// product splits its factors into halves, which overflows beyond 2^996.
struct SQvDoubleDouble
{
    double hi = 0.0;
    double lo = 0.0;

    SQvDoubleDouble() = default;
    constexpr SQvDoubleDouble(double high, double low = 0.0) : hi(high), lo(low) { }
    // Exactly: a long double has 64 bits.
    SQvDoubleDouble(long double value)
        : hi(static_cast<double>(value)), lo(static_cast<double>(value - static_cast<long double>(hi)))
    {
    }

    long double to_long_double() const { return static_cast<long double>(hi) + static_cast<long double>(lo); }

    // a + b exactly, as the rounded sum and its error.
    static SQvDoubleDouble two_sum(double a, double b)
    {
        const double s = a + b;
        const double b_part = s - a;
        return {s, (a - (s - b_part)) + (b - b_part)};
    }
    // The same where |a| >= |b| (or a is 0).
    static SQvDoubleDouble fast_two_sum(double a, double b)
    {
        const double s = a + b;
        return {s, b - (s - a)};
    }
    // Halves of 26 bits, so that their products are exact.
    static void split(double a, double *high, double *low)
    {
        const double c = 134217729.0 * a;  // 2^27 + 1
        *high = c - (c - a);
        *low = a - *high;
    }
    // a * b exactly, as the rounded product and its error; a_high, a_low
    // are split(a), so that a factor used often is split once.
    static SQvDoubleDouble two_product(double a, double a_high, double a_low, double b)
    {
        const double p = a * b;
#ifdef __FMA__
        (void)a_high;
        (void)a_low;
        return {p, std::fma(a, b, -p)};
#else
        double b_high = 0.0;
        double b_low = 0.0;
        split(b, &b_high, &b_low);
        return {p, ((a_high * b_high - p) + a_high * b_low + a_low * b_high) + a_low * b_low};
#endif
    }
    static SQvDoubleDouble two_product(double a, double b)
    {
        double a_high = 0.0;
        double a_low = 0.0;
#ifndef __FMA__
        split(a, &a_high, &a_low);
#endif
        return two_product(a, a_high, a_low, b);
    }

    friend SQvDoubleDouble operator+(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        SQvDoubleDouble s = two_sum(a.hi, b.hi);
        const SQvDoubleDouble t = two_sum(a.lo, b.lo);
        s.lo += t.hi;
        s = fast_two_sum(s.hi, s.lo);
        s.lo += t.lo;
        return fast_two_sum(s.hi, s.lo);
    }
    friend SQvDoubleDouble operator-(const SQvDoubleDouble &a) { return {-a.hi, -a.lo}; }
    friend SQvDoubleDouble operator-(const SQvDoubleDouble &a, const SQvDoubleDouble &b) { return a + (-b); }
    friend SQvDoubleDouble operator*(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        SQvDoubleDouble p = two_product(a.hi, b.hi);
        p.lo += a.hi * b.lo + a.lo * b.hi;
        return fast_two_sum(p.hi, p.lo);
    }
    // The same product where b is a double, without the terms of its low
    // part (0).
    friend SQvDoubleDouble operator*(const SQvDoubleDouble &a, double b)
    {
        SQvDoubleDouble p = two_product(a.hi, b);
        p.lo += a.lo * b;
        return fast_two_sum(p.hi, p.lo);
    }
    friend SQvDoubleDouble operator/(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        // Long division: each step takes the next 53 bits of the quotient.
        const double q1 = a.hi / b.hi;
        const SQvDoubleDouble r = a - b * SQvDoubleDouble(q1);
        const double q2 = r.hi / b.hi;
        const SQvDoubleDouble r2 = r - b * SQvDoubleDouble(q2);
        const double q3 = r2.hi / b.hi;
        return fast_two_sum(q1, q2) + SQvDoubleDouble(q3);
    }
    friend bool operator==(const SQvDoubleDouble &a, const SQvDoubleDouble &b) { return a.hi == b.hi && a.lo == b.lo; }

    // The square root of a non-negative number (one Newton step from the
    // double root).
    friend SQvDoubleDouble sqrt(const SQvDoubleDouble &a)
    {
        if (!(a.hi > 0.0))
            return {std::sqrt(a.hi), 0.0};
        const double root = std::sqrt(a.hi);
        const SQvDoubleDouble rest = a - two_product(root, root);
        return fast_two_sum(root, rest.hi / (2.0 * root));
    }
    friend SQvDoubleDouble fabs(const SQvDoubleDouble &a) { return a.hi < 0.0 ? -a : a; }
};

#endif
