#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_H

#include <cmath>

#include "datafit/fit/double_double_arithmetic.h"

// A number held as the unevaluated sum hi + lo of two doubles, about 106
// bits: the working precision of the fit. Sums and products are built on
// the error-free transformations of doubles (the rounded result and its
// exact error, SQvDoubleDoubleArithmetic), so the arithmetic is plain
// double arithmetic, fast where long double is not. Meant for values well
// inside the double range: a product splits its factors into halves, which
// overflows beyond 2^996.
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

    // Every operation is inlined where it is used, whatever the size of
    // the function using it: the fit's loops are made of them.
    using Arithmetic = SQvDoubleDoubleArithmetic<SQvDoubleDouble, double>;

    // a + b exactly, as the rounded sum and its error.
    [[gnu::always_inline]] static SQvDoubleDouble two_sum(double a, double b)
    {
        return Arithmetic::two_sum(a, b);
    }
    // The same where |a| >= |b| (or a is 0).
    [[gnu::always_inline]] static SQvDoubleDouble fast_two_sum(double a, double b)
    {
        return Arithmetic::fast_two_sum(a, b);
    }
    // Halves of 26 bits, so that their products are exact.
    static void split(double a, double *high, double *low) { Arithmetic::split(a, high, low); }
    // a * b exactly, as the rounded product and its error; a_high, a_low
    // are split(a), so that a factor used often is split once.
    [[gnu::always_inline]] static SQvDoubleDouble two_product(double a, double a_high, double a_low, double b)
    {
        return Arithmetic::two_product(a, a_high, a_low, b);
    }
    [[gnu::always_inline]] static SQvDoubleDouble two_product(double a, double b)
    {
        return Arithmetic::two_product(a, b);
    }
    // The error of the rounded product p = a * b, from a fused multiply-add.
    static double product_error(double a, double b, double p) { return std::fma(a, b, -p); }

    [[gnu::always_inline]] friend SQvDoubleDouble operator+(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        return Arithmetic::add(a, b);
    }
    [[gnu::always_inline]] friend SQvDoubleDouble operator-(const SQvDoubleDouble &a)
    {
        return Arithmetic::negative(a);
    }
    [[gnu::always_inline]] friend SQvDoubleDouble operator-(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        return Arithmetic::subtract(a, b);
    }
    [[gnu::always_inline]] friend SQvDoubleDouble operator*(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        return Arithmetic::multiply(a, b);
    }
    // The same product where b is a double, without the terms of its low
    // part (0).
    [[gnu::always_inline]] friend SQvDoubleDouble operator*(const SQvDoubleDouble &a, double b)
    {
        SQvDoubleDouble p = two_product(a.hi, b);
        p.lo += a.lo * b;
        return fast_two_sum(p.hi, p.lo);
    }
    [[gnu::always_inline]] friend SQvDoubleDouble operator/(const SQvDoubleDouble &a, const SQvDoubleDouble &b)
    {
        return Arithmetic::divide(a, b);
    }
    friend bool operator==(const SQvDoubleDouble &a, const SQvDoubleDouble &b) { return a.hi == b.hi && a.lo == b.lo; }

    // The square root of a non-negative number (one Newton step from the
    // double root).
    [[gnu::always_inline]] friend SQvDoubleDouble sqrt(const SQvDoubleDouble &a)
    {
        if (!(a.hi > 0.0))
            return {std::sqrt(a.hi), 0.0};
        return Arithmetic::square_root(a, std::sqrt(a.hi));
    }
    [[gnu::always_inline]] friend SQvDoubleDouble fabs(const SQvDoubleDouble &a) { return a.hi < 0.0 ? -a : a; }
};

#endif
