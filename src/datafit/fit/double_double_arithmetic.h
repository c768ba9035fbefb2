#ifndef QV_DATAFIT_FIT_DOUBLE_DOUBLE_ARITHMETIC_H
#define QV_DATAFIT_FIT_DOUBLE_DOUBLE_ARITHMETIC_H

// The arithmetic of numbers held as the unevaluated sum hi + lo of two
// parts, built on the error-free transformations of doubles (the rounded
// result and its exact error): one definition for a Number whose parts
// (Part) are doubles (SQvDoubleDouble) and for one whose parts are vectors
// of doubles, every lane worked on as a double (SQvDoubleDoubleLanesOf), so
// that each lane's results are those of the double-double to the last bit.
// A Number has members hi and lo of type Part, a constructor from them,
// and, where the product's error is taken from a fused multiply-add
// (`Fused`; by default where the build has one), a static
// product_error(a, b, p) giving fma(a, b, -p). Both ways give the same
// error, exactly, where neither the factors' halves nor the error leave
// the double range. Every operation is inlined where it is used.
#ifdef __FMA__
inline constexpr bool k_qv_fused_products = true;
#else
inline constexpr bool k_qv_fused_products = false;
#endif

template <typename Number, typename Part, bool Fused = k_qv_fused_products>
struct SQvDoubleDoubleArithmetic
{
    // a + b exactly, as the rounded sum and its error.
    [[gnu::always_inline]] static Number two_sum(Part a, Part b)
    {
        const Part s = a + b;
        const Part b_part = s - a;
        return Number(s, (a - (s - b_part)) + (b - b_part));
    }
    // The same where |a| >= |b| (or a is 0).
    [[gnu::always_inline]] static Number fast_two_sum(Part a, Part b)
    {
        const Part s = a + b;
        return Number(s, b - (s - a));
    }
    // Halves of 26 bits, so that their products are exact.
    [[gnu::always_inline]] static void split(Part a, Part *high, Part *low)
    {
        const Part c = 134217729.0 * a;  // 2^27 + 1
        *high = c - (c - a);
        *low = a - *high;
    }
    // a * b exactly, as the rounded product and its error; a_high, a_low
    // are split(a), so that a factor used often is split once.
    [[gnu::always_inline]] static Number two_product(Part a, Part a_high, Part a_low, Part b)
    {
        const Part p = a * b;
        if constexpr (Fused) {
            (void)a_high;
            (void)a_low;
            return Number(p, Number::product_error(a, b, p));
        } else {
            Part b_high;
            Part b_low;
            split(b, &b_high, &b_low);
            return Number(p, ((a_high * b_high - p) + a_high * b_low + a_low * b_high) + a_low * b_low);
        }
    }
    [[gnu::always_inline]] static Number two_product(Part a, Part b)
    {
        Part a_high = Part();
        Part a_low = Part();
        if constexpr (!Fused)
            split(a, &a_high, &a_low);
        return two_product(a, a_high, a_low, b);
    }

    [[gnu::always_inline]] static Number add(const Number &a, const Number &b)
    {
        Number s = two_sum(a.hi, b.hi);
        const Number t = two_sum(a.lo, b.lo);
        s.lo += t.hi;
        s = fast_two_sum(s.hi, s.lo);
        s.lo += t.lo;
        return fast_two_sum(s.hi, s.lo);
    }
    [[gnu::always_inline]] static Number negative(const Number &a) { return Number(-a.hi, -a.lo); }
    [[gnu::always_inline]] static Number subtract(const Number &a, const Number &b)
    {
        return add(a, negative(b));
    }
    [[gnu::always_inline]] static Number multiply(const Number &a, const Number &b)
    {
        Number p = two_product(a.hi, b.hi);
        p.lo += a.hi * b.lo + a.lo * b.hi;
        return fast_two_sum(p.hi, p.lo);
    }
    [[gnu::always_inline]] static Number divide(const Number &a, const Number &b)
    {
        // Long division: each step takes the next 53 bits of the quotient.
        const Part q1 = a.hi / b.hi;
        const Number r = subtract(a, multiply(b, Number(q1, Part())));
        const Part q2 = r.hi / b.hi;
        const Number r2 = subtract(r, multiply(b, Number(q2, Part())));
        const Part q3 = r2.hi / b.hi;
        return add(fast_two_sum(q1, q2), Number(q3, Part()));
    }
    // The square root of a number whose high part is above 0, from the
    // rounded root of that part (one Newton step).
    [[gnu::always_inline]] static Number square_root(const Number &a, Part root)
    {
        const Number rest = subtract(a, two_product(root, root));
        return fast_two_sum(root, rest.hi / (2.0 * root));
    }
};

#endif
