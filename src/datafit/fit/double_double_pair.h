#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_PAIR_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_PAIR_H

#include <cmath>

#include "datafit/fit/double_double.h"
#include "datafit/fit/double_double_arithmetic.h"

// Two double-double numbers worked on side by side: their parts are
// vectors of two doubles (one instruction does both lanes, each rounded as
// the double operation is), and the arithmetic is SQvDoubleDouble's
// (SQvDoubleDoubleArithmetic), so that each lane's results are those of
// SQvDoubleDouble to the last bit. Two independent computations of the
// same shape run in about the time of one.
struct SQvDoubleDoublePair
{
    typedef double Lanes __attribute__((vector_size(16)));
    using Arithmetic = SQvDoubleDoubleArithmetic<SQvDoubleDoublePair, Lanes>;

    Lanes hi = {0.0, 0.0};
    Lanes lo = {0.0, 0.0};

    SQvDoubleDoublePair() = default;
    SQvDoubleDoublePair(Lanes high, Lanes low) : hi(high), lo(low) { }
    SQvDoubleDoublePair(const SQvDoubleDouble &first, const SQvDoubleDouble &second)
        : hi(Lanes{first.hi, second.hi}), lo(Lanes{first.lo, second.lo})
    {
    }

    SQvDoubleDouble lane(int i) const { return {hi[i], lo[i]}; }
    void set_lane(int i, const SQvDoubleDouble &v)
    {
        hi[i] = v.hi;
        lo[i] = v.lo;
    }

    // The error of the rounded products p = a * b, lane by lane, from a
    // fused multiply-add.
    static Lanes product_error(Lanes a, Lanes b, Lanes p)
    {
        return Lanes{SQvDoubleDouble::product_error(a[0], b[0], p[0]), SQvDoubleDouble::product_error(a[1], b[1], p[1])};
    }

    friend SQvDoubleDoublePair operator+(const SQvDoubleDoublePair &a, const SQvDoubleDoublePair &b)
    {
        return Arithmetic::add(a, b);
    }
    friend SQvDoubleDoublePair operator-(const SQvDoubleDoublePair &a, const SQvDoubleDoublePair &b)
    {
        return Arithmetic::subtract(a, b);
    }
    friend SQvDoubleDoublePair operator*(const SQvDoubleDoublePair &a, const SQvDoubleDoublePair &b)
    {
        return Arithmetic::multiply(a, b);
    }
    friend SQvDoubleDoublePair operator/(const SQvDoubleDoublePair &a, const SQvDoubleDoublePair &b)
    {
        return Arithmetic::divide(a, b);
    }
    // Each lane as sqrt() of SQvDoubleDouble gives it.
    friend SQvDoubleDoublePair sqrt(const SQvDoubleDoublePair &a)
    {
        const Lanes root = {std::sqrt(a.hi[0]), std::sqrt(a.hi[1])};
        SQvDoubleDoublePair result = Arithmetic::square_root(a, root);
        for (int i = 0; i < 2; ++i) {
            if (!(a.hi[i] > 0.0))
                result.set_lane(i, SQvDoubleDouble(root[i], 0.0));
        }
        return result;
    }
};

#endif
