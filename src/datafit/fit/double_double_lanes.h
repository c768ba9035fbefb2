#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_LANES_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_LANES_H

#include <cmath>
#include <cstring>
#include <type_traits>

#include "datafit/fit/double_double.h"
#include "datafit/fit/double_double_arithmetic.h"

// `Width` double-double numbers worked on side by side: their parts are
// vectors of `Width` doubles (one instruction does every lane, each
// rounded as the double operation is), and the arithmetic is
// SQvDoubleDouble's (SQvDoubleDoubleArithmetic), so that each lane's
// results are those of SQvDoubleDouble to the last bit. Independent
// computations of the same shape run in about the time of one. Vectors
// wider than two doubles are used only in functions built for a processor
// that has them; the operators are always inlined, so that they are built
// only inside the functions that use them, for that processor.
// `Products`, where given, finds the error of the products instead: its
// `fused` says whether from a fused multiply-add, its error(a, b, p) gives
// fma(a, b, -p) in every lane (in a function built for the fused
// multiply-add, the lanes' fma() are one instruction).
template <int Width, typename Products = void>
struct SQvDoubleDoubleLanesOf
{
    static constexpr int k_width = Width;
    using ProductsType = Products;
    typedef double Lanes2 __attribute__((vector_size(16)));
    typedef double Lanes4 __attribute__((vector_size(32)));
    typedef double Lanes8 __attribute__((vector_size(64)));
    static_assert(Width == 2 || Width == 4 || Width == 8, "vectors of 2, 4 or 8 doubles");
    using Lanes = std::conditional_t<Width == 2, Lanes2, std::conditional_t<Width == 4, Lanes4, Lanes8>>;
    static constexpr bool k_fused = [] {
        if constexpr (std::is_void_v<Products>)
            return k_qv_fused_products;
        else
            return Products::fused;
    }();
    using Arithmetic = SQvDoubleDoubleArithmetic<SQvDoubleDoubleLanesOf, Lanes, k_fused>;

    Lanes hi = {};
    Lanes lo = {};

    SQvDoubleDoubleLanesOf() = default;
    [[gnu::always_inline]] SQvDoubleDoubleLanesOf(Lanes high, Lanes low) : hi(high), lo(low) { }
    // Every lane v.
    explicit SQvDoubleDoubleLanesOf(const SQvDoubleDouble &v) : hi(Lanes{} + v.hi), lo(Lanes{} + v.lo) { }
    // Lanes 0 and 1 (of two).
    SQvDoubleDoubleLanesOf(const SQvDoubleDouble &first, const SQvDoubleDouble &second)
        : hi(Lanes2{first.hi, second.hi}), lo(Lanes2{first.lo, second.lo})
    {
        static_assert(Width == 2, "two lanes");
    }

    // Lane i v[i].
    static SQvDoubleDoubleLanesOf of(const SQvDoubleDouble *v)
    {
        double high[Width];
        double low[Width];
        for (int i = 0; i < Width; ++i) {
            high[i] = v[i].hi;
            low[i] = v[i].lo;
        }
        SQvDoubleDoubleLanesOf result;
        std::memcpy(&result.hi, high, sizeof high);
        std::memcpy(&result.lo, low, sizeof low);
        return result;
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
        if constexpr (std::is_void_v<Products>) {
            Lanes error;
            for (int i = 0; i < Width; ++i)
                error[i] = SQvDoubleDouble::product_error(a[i], b[i], p[i]);
            return error;
        } else {
            return Products::error(a, b, p);
        }
    }

    [[gnu::always_inline]] friend SQvDoubleDoubleLanesOf operator+(const SQvDoubleDoubleLanesOf &a,
                                                                   const SQvDoubleDoubleLanesOf &b)
    {
        return Arithmetic::add(a, b);
    }
    [[gnu::always_inline]] friend SQvDoubleDoubleLanesOf operator-(const SQvDoubleDoubleLanesOf &a,
                                                                   const SQvDoubleDoubleLanesOf &b)
    {
        return Arithmetic::subtract(a, b);
    }
    [[gnu::always_inline]] friend SQvDoubleDoubleLanesOf operator*(const SQvDoubleDoubleLanesOf &a,
                                                                   const SQvDoubleDoubleLanesOf &b)
    {
        return Arithmetic::multiply(a, b);
    }
    [[gnu::always_inline]] friend SQvDoubleDoubleLanesOf operator/(const SQvDoubleDoubleLanesOf &a,
                                                                   const SQvDoubleDoubleLanesOf &b)
    {
        return Arithmetic::divide(a, b);
    }
    // Each lane as sqrt() of SQvDoubleDouble gives it.
    [[gnu::always_inline]] friend SQvDoubleDoubleLanesOf sqrt(const SQvDoubleDoubleLanesOf &a)
    {
        // As doubles, so that the compiler may make one instruction of them.
        double high[Width];
        std::memcpy(high, &a.hi, sizeof high);
        for (int i = 0; i < Width; ++i)
            high[i] = std::sqrt(high[i]);
        Lanes root;
        std::memcpy(&root, high, sizeof root);
        SQvDoubleDoubleLanesOf result = Arithmetic::square_root(a, root);
        for (int i = 0; i < Width; ++i) {
            if (!(a.hi[i] > 0.0))
                result.set_lane(i, SQvDoubleDouble(root[i], 0.0));
        }
        return result;
    }
};

// Two side by side, the products' errors as `Products` finds them.
template <typename Products = void>
using SQvDoubleDoublePairOf = SQvDoubleDoubleLanesOf<2, Products>;
using SQvDoubleDoublePair = SQvDoubleDoublePairOf<>;

#endif
