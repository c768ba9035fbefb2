#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_PAIR_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_PAIR_H

#include <cmath>
#include <type_traits>

#include "datafit/fit/double_double.h"
#include "datafit/fit/double_double_arithmetic.h"

// Two double-double numbers worked on side by side: their parts are
// vectors of two doubles (one instruction does both lanes, each rounded as
// the double operation is), and the arithmetic is SQvDoubleDouble's
// (SQvDoubleDoubleArithmetic), so that each lane's results are those of
// SQvDoubleDouble to the last bit. Two independent computations of the
// same shape run in about the time of one. `Products`, where given, finds
// the error of the products instead: its `fused` says whether from a fused
// multiply-add, its error(a, b, p) gives fma(a, b, -p) in both lanes (in
// a function built for the fused multiply-add, the lanes' fma() are one
// instruction).
template <typename Products = void>
struct SQvDoubleDoublePairOf
{
    typedef double Lanes __attribute__((vector_size(16)));
    static constexpr bool k_fused = [] {
        if constexpr (std::is_void_v<Products>)
            return k_qv_fused_products;
        else
            return Products::fused;
    }();
    using Arithmetic = SQvDoubleDoubleArithmetic<SQvDoubleDoublePairOf, Lanes, k_fused>;

    Lanes hi = {0.0, 0.0};
    Lanes lo = {0.0, 0.0};

    SQvDoubleDoublePairOf() = default;
    SQvDoubleDoublePairOf(Lanes high, Lanes low) : hi(high), lo(low) { }
    SQvDoubleDoublePairOf(const SQvDoubleDouble &first, const SQvDoubleDouble &second)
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
    [[gnu::always_inline]] static Lanes product_error(Lanes a, Lanes b, Lanes p)
    {
        if constexpr (std::is_void_v<Products>)
            return Lanes{SQvDoubleDouble::product_error(a[0], b[0], p[0]),
                         SQvDoubleDouble::product_error(a[1], b[1], p[1])};
        else
            return Products::error(a, b, p);
    }

    friend SQvDoubleDoublePairOf operator+(const SQvDoubleDoublePairOf &a, const SQvDoubleDoublePairOf &b)
    {
        return Arithmetic::add(a, b);
    }
    friend SQvDoubleDoublePairOf operator-(const SQvDoubleDoublePairOf &a, const SQvDoubleDoublePairOf &b)
    {
        return Arithmetic::subtract(a, b);
    }
    friend SQvDoubleDoublePairOf operator*(const SQvDoubleDoublePairOf &a, const SQvDoubleDoublePairOf &b)
    {
        return Arithmetic::multiply(a, b);
    }
    friend SQvDoubleDoublePairOf operator/(const SQvDoubleDoublePairOf &a, const SQvDoubleDoublePairOf &b)
    {
        return Arithmetic::divide(a, b);
    }
    // Each lane as sqrt() of SQvDoubleDouble gives it.
    friend SQvDoubleDoublePairOf sqrt(const SQvDoubleDoublePairOf &a)
    {
        const Lanes root = {std::sqrt(a.hi[0]), std::sqrt(a.hi[1])};
        SQvDoubleDoublePairOf result = Arithmetic::square_root(a, root);
        for (int i = 0; i < 2; ++i) {
            if (!(a.hi[i] > 0.0))
                result.set_lane(i, SQvDoubleDouble(root[i], 0.0));
        }
        return result;
    }
};

using SQvDoubleDoublePair = SQvDoubleDoublePairOf<>;

#endif
