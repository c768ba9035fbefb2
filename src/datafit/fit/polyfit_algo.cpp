#include "datafit/fit/polyfit_algo.h"

#include "datafit/fit/double_double_lanes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <new>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__FMA__)
#include <immintrin.h>
#endif

namespace {

using DD = SQvDoubleDouble;
constexpr int k_max = CQvPolyfitAlgo::k_max_unknowns;

// What a fit may be held with, against the reference (the span of the
// values, scaled by the power of two that takes them below 1): the fit
// from the factorisation where its values miss the least-squares values by
// no more than k_factorised_miss of it, and any fit only where its terms
// reach no more than k_steepest of it over the points (its values are
// carried to about 2^-100 of that size: a fit steeper than that does not
// give them to 2^-30 of the reference).
constexpr double k_factorised_miss = 0x1p-32;
constexpr double k_steepest = 0x1p70;

// v times 2^e, rounded as std::ldexp rounds it (a product with a power of
// two is exact or rounded once alike), without its call where 2^e is a
// normal double: the factorisations scale every entry.
inline DD times_power_of_two(const DD &v, int e)
{
    if (e < -1022 || e > 1023)
        return DD(std::ldexp(v.hi, e), std::ldexp(v.lo, e));
    const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
    double power = 0.0;
    std::memcpy(&power, &bits, sizeof power);
    return DD(v.hi * power, v.lo * power);
}

bool all_finite(const QList<double> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isfinite(v); });
}

// Whether the double polynomial (coefficient k of x^(k - 1), from 1) has
// a double for each term and for its value at x, its zero terms left out
// as the formula text leaves them out. Powers, terms and sum are taken in
// extended range: far from x = 0, x^5 leaves the double range where the
// term, the coefficient times it, does not.
bool value_is_double(const double *coefficients, int n, double x)
{
    const auto is_double = [](long double v) {
        return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<double>::max();
    };
    long double sum = 0.0L;
    long double power = 1.0L;
    for (int k = 1; k <= n; ++k) {
        if (coefficients[k] != 0.0) {
            const long double term = static_cast<long double>(coefficients[k]) * power;
            if (!is_double(term))
                return false;
            sum += term;
        }
        power *= x;
    }
    return is_double(sum);
}

// Number of different values among the first ones, counted up to `limit`
// (values compared by `same`).
template <typename Value, typename Same>
int count_distinct(int count, Value value_at, Same same, int limit)
{
    decltype(value_at(0)) seen[k_max];
    int found = 0;
    for (int i = 0; i < count && found < limit; ++i) {
        const auto value = value_at(i);
        bool known = false;
        for (int j = 0; j < found && !known; ++j)
            known = same(seen[j], value);
        if (!known)
            seen[found++] = value;
    }
    return found;
}

// The product of two doubles split into halves (split(a) and split(b)),
// exactly: the rounded product and its error.
inline void exact_product(double a, double a_high, double a_low, double b, double b_high, double b_low,
                          double *product, double *error)
{
    *product = a * b;
#ifdef __FMA__
    (void)a_high;
    (void)a_low;
    (void)b_high;
    (void)b_low;
    *error = std::fma(a, b, -*product);
#else
    *error = ((a_high * b_high - *product) + a_high * b_low + a_low * b_high) + a_low * b_low;
#endif
}

inline void split(double a, double *high, double *low)
{
#ifdef __FMA__
    (void)a;
    *high = 0.0;
    *low = 0.0;
#else
    DD::split(a, high, low);
#endif
}

// Scaling of y by a power of two, in two factors so that neither leaves
// the double range (the inverse of a largest |y| below 2^-1022 does).
struct SYScale
{
    double first = 1.0;
    double second = 1.0;

    explicit SYScale(int exponent)
    {
        if (-exponent <= 1000) {
            second = std::ldexp(1.0, -exponent);
        } else {
            first = 0x1p600;
            second = std::ldexp(1.0, -exponent - 600);
        }
    }
    double operator()(double v) const { return v * first * second; }
};

// Adds hi + lo to the running sum (sum, error): the rounding of the sum is
// kept exactly in `error`, where the low parts gather too.
inline void accumulate(double *sum, double *error, double hi, double lo)
{
    const DD s = DD::two_sum(*sum, hi);
    *sum = s.hi;
    *error += s.lo + lo;
}

// What the normal equations of N unknowns need, gathered in one pass: the
// sums of t^k (k up to 2N - 2) and of y t^k (k up to N - 1), each in
// double-double. A block of points is summed with its rounding errors
// kept apart, then added to the totals, so that the sums of a million
// points keep about 100 bits.
struct SMoments
{
    DD power[2 * k_max - 1];
    DD weighted[k_max];
    double absolute_y = 0.0;  // sum of |y|
};

// A function of its own (not inlined into the fit, whose other paths make
// it long): so compiled, the one pass of a fit takes some 2% fewer
// instructions.
template <int N>
[[gnu::noinline]] void gather_moments(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                                      const SQvFittedPolynomial &form, SMoments *moments)
{
    constexpr int P = 2 * N - 1;
    constexpr int k_block = 128;
    double first = 1.0;
    double second = 1.0;
    form.inverse_scale(&first, &second);
    const int count = x.size();
    double absolute_y = 0.0;
    for (int start = 0; start < count; start += k_block) {
        const int end = std::min(count, start + k_block);
        double power_sum[P] = {};
        double power_error[P] = {};
        double weighted_sum[N] = {};
        double weighted_error[N] = {};
        for (int i = start; i < end; ++i) {
            const DD t = form.t_of(x.at(i), first, second);
            const double v = y_scale(y.at(i));  // exact: a power of two
            absolute_y += std::fabs(v);
            double t_high = 0.0, t_low = 0.0, v_high = 0.0, v_low = 0.0;
            split(t.hi, &t_high, &t_low);
            split(v, &v_high, &v_low);
            power_sum[0] += 1.0;
            accumulate(&weighted_sum[0], &weighted_error[0], v, 0.0);
            // t^k as hi + lo, from t^(k - 1) times t.
            double hi = t.hi;
            double lo = t.lo;
            double hi_high = t_high;
            double hi_low = t_low;
            for (int k = 1; k < P; ++k) {
                if (k > 1) {
                    double product = 0.0, error = 0.0;
                    exact_product(hi, hi_high, hi_low, t.hi, t_high, t_low, &product, &error);
                    lo = error + (hi * t.lo + lo * t.hi);
                    hi = product;
                    split(hi, &hi_high, &hi_low);
                }
                accumulate(&power_sum[k], &power_error[k], hi, lo);
                if (k < N) {
                    double product = 0.0, error = 0.0;
                    exact_product(v, v_high, v_low, hi, hi_high, hi_low, &product, &error);
                    accumulate(&weighted_sum[k], &weighted_error[k], product, error + v * lo);
                }
            }
        }
        for (int k = 0; k < P; ++k)
            moments->power[k] = moments->power[k] + DD::fast_two_sum(power_sum[k], power_error[k]);
        for (int k = 0; k < N; ++k)
            moments->weighted[k] = moments->weighted[k] + DD::fast_two_sum(weighted_sum[k], weighted_error[k]);
    }
    moments->absolute_y = absolute_y;
}

// Calls run(std::integral_constant<int, N>()) with N = unknowns (1 to 6),
// for the passes whose loops are unrolled for their number of unknowns.
template <typename Run>
void with_unknowns(int unknowns, Run run)
{
    switch (unknowns) {
    case 1: run(std::integral_constant<int, 1>()); break;
    case 2: run(std::integral_constant<int, 2>()); break;
    case 3: run(std::integral_constant<int, 3>()); break;
    case 4: run(std::integral_constant<int, 4>()); break;
    case 5: run(std::integral_constant<int, 5>()); break;
    default: run(std::integral_constant<int, 6>()); break;
    }
}

void gather_moments(int unknowns, const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                    const SQvFittedPolynomial &form, SMoments *moments)
{
    with_unknowns(unknowns, [&](auto n) { gather_moments<decltype(n)::value>(x, y, y_scale, form, moments); });
}

// Cholesky factor L of a symmetric matrix G (L L^T = G), whose entry
// (i, j) for i >= j is `entry(i, j)`; false when G is not positive definite
// in this precision.
template <typename Entry>
bool factor_symmetric(int n, Entry entry_at, DD lower[k_max][k_max])
{
    for (int j = 0; j < n; ++j) {
        DD diagonal = entry_at(j, j);
        for (int m = 0; m < j; ++m)
            diagonal = diagonal - lower[j][m] * lower[j][m];
        if (!(diagonal.hi > 0.0))
            return false;
        lower[j][j] = sqrt(diagonal);
        for (int i = j + 1; i < n; ++i) {
            DD entry = entry_at(i, j);
            for (int m = 0; m < j; ++m)
                entry = entry - lower[i][m] * lower[j][m];
            lower[i][j] = entry / lower[j][j];
        }
    }
    return true;
}

// Cholesky factor L of the normal matrix (L L^T = G, G[j][k] the sum of
// t^(j + k)); false when G is not positive definite in this precision.
bool factor_normal_matrix(const SMoments &moments, int n, DD lower[k_max][k_max])
{
    return factor_symmetric(n, [&moments](int i, int j) { return moments.power[i + j]; }, lower);
}

// Solves L L^T b = rhs.
void solve_factored(const DD lower[k_max][k_max], int n, const DD *rhs, DD *b)
{
    DD z[k_max];
    for (int i = 0; i < n; ++i) {
        DD sum = rhs[i];
        for (int m = 0; m < i; ++m)
            sum = sum - lower[i][m] * z[m];
        z[i] = sum / lower[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
        DD sum = z[i];
        for (int m = i + 1; m < n; ++m)
            sum = sum - lower[m][i] * b[m];
        b[i] = sum / lower[i][i];
    }
}

// The size a polynomial in t with these coefficients can reach over the
// points, which lie within |t| <= reach: the sum of |b_k| reach^k.
double size_over_points(const DD *basis, int n, double reach)
{
    double size = 0.0;
    double power = 1.0;
    for (int k = 0; k < n; ++k) {
        size += std::fabs(basis[k].hi) * power;
        power *= reach;
    }
    return size;
}

// The fit from the normal equations, when their own error bound says that
// its values are those of the least-squares fit to within `tolerance` at
// every point. The points lie within |t| <= reach (from just over 1/2 to
// 1, as the scale is a power of two), and the bound is taken over that
// range alone: the same set with its x values scaled gets the same bound.
// The sums carry a relative error of at most about 2^-96 of the sums of
// |terms|: at most count reach^m for the sum of t^m, and reach^k times the
// sum of |y| for the products y t^k. Through G^-1 it reaches coefficient j,
// whose term moves a value by at most reach^j times its error.
bool solve_by_sums(const SMoments &moments, int n, double count, double reach, double tolerance, DD *basis)
{
    DD lower[k_max][k_max];
    if (!factor_normal_matrix(moments, n, lower))
        return false;
    solve_factored(lower, n, moments.weighted, basis);
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(basis[k].hi))
            return false;
    }
    double reach_power[k_max];
    reach_power[0] = 1.0;
    for (int k = 1; k < n; ++k)
        reach_power[k] = reach_power[k - 1] * reach;
    // sum over j, k of |G^-1[j][k]| reach^(j + k): the columns of the
    // inverse.
    double inverse_sum = 0.0;
    for (int k = 0; k < n; ++k) {
        DD unit[k_max];
        unit[k] = DD(1.0);
        DD column[k_max];
        solve_factored(lower, n, unit, column);
        for (int j = 0; j < n; ++j)
            inverse_sum += std::fabs(column[j].hi) * reach_power[j] * reach_power[k];
    }
    const double sums_error = 0x1p-96 * (moments.absolute_y + count * size_over_points(basis, n, reach));
    const double bound = n * inverse_sum * sums_error;
    return std::isfinite(bound) && bound <= tolerance;
}

// A basis of polynomials in t made by a recurrence with double
// coefficients, which define it exactly:
//   q_0 = 1,  q_k = ((t - a_(k-1)) q_(k-1) - b_(k-1) q_(k-2)) f_k
// (b_0 q_(-1) is 0). In the powers of t, bunched x values make the least
// squares so ill conditioned that the sums of one pass cannot give it (a
// calibration measured at x 0..1 and 100..101 has a normal matrix of
// condition 1e14); in a basis fitted to the points it is well conditioned
// wherever they lie, and the sums of one pass in double-double give it.
// Two such bases are found, each in double and one pass over the points
// for each power:
// - the points' own orthogonal polynomials (the Stieltjes procedure), with
//   the mean of q_k^2 over the points 1 and f_k = 1 / b_k: near
//   orthonormal, so that the least squares in them is solved from one pass;
// - a Newton basis on Leja points of the data (b = 0, a_k the point where
//   the product of t - a_j over j < k is largest, f_k a power of two that
//   keeps q_k within 1 at the points): where a few points lie far from a
//   tight cluster, the recurrence of the first loses what the values in
//   the cluster differ by, while products of differences lose nothing.
struct SPointBasis
{
    int n = 0;
    double centre[k_max] = {};    // a_k
    double previous[k_max] = {};  // b_k (b_0 = 0)
    double inverse[k_max] = {};   // f_k
    bool newton = false;          // the Newton basis: b = 0, f_k = 2^exponent[k]
    int exponent[k_max] = {};
    int point[k_max] = {};        // in the Newton basis: the point (index of x) whose t is a_k
    double largest[k_max] = {};   // of |q_k| at the points
    // A bound on the rounding of q_k at a point in double-double: 2^-100
    // of the largest value there of the same recurrence over the sizes of
    // its terms, |t - a_(k-1)| and b_(k-1).
    double rounding[k_max] = {};

    // The coefficients for `unknowns` polynomials over the points, of the
    // orthogonal polynomials or of the Newton basis; false where the points
    // do not fix them in double (x values so bunched that a polynomial is
    // rounding alone there, or a product below the double range).
    bool find_orthogonal(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns);
    bool find_newton(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns);
    // The basis polynomials at t, the first N of them.
    template <int N>
    void values(const DD &t, DD *q) const
    {
        q[0] = DD(1.0);
        for (int k = 1; k < N; ++k) {
            DD v = (t - DD(centre[k - 1])) * q[k - 1];
            if (newton) {
                q[k] = times_power_of_two(v, exponent[k]);  // exact
                continue;
            }
            if (k >= 2)
                v = v - q[k - 2] * previous[k - 1];
            q[k] = v * inverse[k];
        }
    }
    // Their coefficients of the powers of t (power[k][j] of t^j in q_k),
    // and the same recurrence over the sizes: size[k][j] bounds the terms
    // that make power[k][j].
    void powers(DD power[k_max][k_max], double size[k_max][k_max]) const;

private:
    // Starts afresh for `unknowns` polynomials; false where the points are
    // fewer.
    bool begin(int count, int unknowns)
    {
        *this = SPointBasis();
        n = unknowns;
        largest[0] = 1.0;
        return count >= n && n >= 1;
    }
};

// t of x as a double (the high part of the fit's t), as the bases are
// found.
struct SRoughT
{
    double centre = 0.0;
    double first = 1.0;
    double second = 1.0;

    explicit SRoughT(const SQvFittedPolynomial &form) : centre(form.centre) { form.inverse_scale(&first, &second); }
    double operator()(double x) const { return (x - centre) * first * second; }
};

bool SPointBasis::find_orthogonal(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns)
{
    const int count = x.size();
    if (!begin(count, unknowns))
        return false;
    const SRoughT t_of(form);
    // Pass k: v_k (q_k times b_k) at every point, from q_(k-1) and q_(k-2);
    // b_k is the square root of the mean of v_k^2, and a_k the mean of t
    // weighted by v_k^2.
    for (int k = 0; k < n; ++k) {
        double squares = 0.0;
        double weighted = 0.0;
        double most = 0.0;
        double most_size = 0.0;
        double overlap[k_max] = {};  // sums of v_k q_j, j < k
        for (int i = 0; i < count; ++i) {
            const double t = t_of(x.at(i));
            double q[k_max];
            q[0] = 1.0;
            double v = 1.0;  // v_m
            double size_before = 0.0;
            double size = 1.0;
            double v_size = 1.0;
            for (int m = 1; m <= k; ++m) {
                v = (t - centre[m - 1]) * q[m - 1] - (m >= 2 ? previous[m - 1] * q[m - 2] : 0.0);
                v_size = std::fabs(t - centre[m - 1]) * size + previous[m - 1] * size_before;
                q[m] = v * inverse[m];
                size_before = size;
                size = v_size * inverse[m];
            }
            squares += v * v;
            weighted += t * v * v;
            most = std::max(most, std::fabs(v));
            most_size = std::max(most_size, v_size);
            for (int j = 0; j < k; ++j)
                overlap[j] += v * q[j];
        }
        // The recurrence keeps q_k orthogonal to the others only while its
        // rounding allows: where a few points lie far from a tight cluster,
        // it loses what the values in the cluster differ by, and the basis
        // is no use. This test in double is rough; the sums in the basis
        // decide.
        for (int j = 0; j < k; ++j) {
            if (!(std::fabs(overlap[j]) <= 0.25 * std::sqrt(squares * count)))
                return false;
        }
        if (k > 0) {
            previous[k] = std::sqrt(squares / count);
            inverse[k] = 1.0 / previous[k];
            largest[k] = most * inverse[k];
            rounding[k] = 0x1p-100 * most_size * inverse[k];
        }
        centre[k] = weighted / squares;
        if (!(squares > 0.0) || !std::isfinite(inverse[k]) || !std::isfinite(centre[k]) || !std::isfinite(rounding[k]))
            return false;
    }
    return true;
}

bool SPointBasis::find_newton(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns)
{
    const int count = x.size();
    if (!begin(count, unknowns))
        return false;
    const SRoughT t_of(form);
    newton = true;
    int scaled_by = 0;  // the exponent of the power of two q_(k-1) is scaled by
    // Pass k: the point where the product of |t - a_j| over j < k is
    // largest is a_k (for k = 0, that of the largest |t|), and that largest
    // product scales q_k.
    for (int k = 0; k < n; ++k) {
        double most = -1.0;
        double node = 0.0;
        int node_point = 0;
        for (int i = 0; i < count; ++i) {
            const double t = t_of(x.at(i));
            double product = k == 0 ? std::fabs(t) : 1.0;
            for (int j = 0; j < k; ++j)
                product *= std::fabs(t - centre[j]);
            if (product > most) {
                most = product;
                node = t;
                node_point = i;
            }
        }
        centre[k] = node;
        point[k] = node_point;
        if (k > 0) {
            // Points so close that the product falls below the normal
            // doubles are not for this basis.
            if (!(most >= 0x1p-1000) || !std::isfinite(most))
                return false;
            int e = 0;
            std::frexp(most, &e);
            exponent[k] = scaled_by - e;
            inverse[k] = std::ldexp(1.0, exponent[k]);
            scaled_by = e;
            largest[k] = std::ldexp(most, -e);
            rounding[k] = 0x1p-100 * largest[k];
        }
    }
    return true;
}

void SPointBasis::powers(DD power[k_max][k_max], double size[k_max][k_max]) const
{
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            power[k][j] = DD();
            size[k][j] = 0.0;
        }
    }
    power[0][0] = DD(1.0);
    size[0][0] = 1.0;
    for (int k = 1; k < n; ++k) {
        for (int j = 0; j <= k; ++j) {
            DD sum = j > 0 ? power[k - 1][j - 1] : DD();
            double bound = j > 0 ? size[k - 1][j - 1] : 0.0;
            sum = sum - power[k - 1][j] * centre[k - 1];
            bound += size[k - 1][j] * std::fabs(centre[k - 1]);
            if (k >= 2) {
                sum = sum - power[k - 2][j] * previous[k - 1];
                bound += size[k - 2][j] * previous[k - 1];
            }
            power[k][j] = sum * inverse[k];
            size[k][j] = bound * inverse[k];
        }
    }
}

// The product of two double-double numbers to about 106 bits, as the
// exact product of the high parts (split(a.hi), split(b.hi)) and the rest,
// to be accumulated.
inline void product_terms(const DD &a, double a_high, double a_low, const DD &b, double b_high, double b_low,
                          double *product, double *rest)
{
    double error = 0.0;
    exact_product(a.hi, a_high, a_low, b.hi, b_high, b_low, product, &error);
    *rest = error + (a.hi * b.lo + a.lo * b.hi);
}

// Sums of M terms over a block of points, each with its rounding kept,
// then added to double-double totals: as the moments are gathered.
template <int M>
struct SBlockSums
{
    double sum[M] = {};
    double error[M] = {};

    void add(int k, double hi, double lo) { accumulate(&sum[k], &error[k], hi, lo); }
    void add_to(DD *totals)
    {
        for (int k = 0; k < M; ++k) {
            totals[k] = totals[k] + DD::fast_two_sum(sum[k], error[k]);
            sum[k] = 0.0;
            error[k] = 0.0;
        }
    }
};

// Calls point(t, v, q, q_high, q_low, block) for each point: t, y scaled
// (v), the basis at t and the halves of the high parts; block(block) after
// each block of points.
template <int N, int M, typename Point, typename Block>
void for_each_point(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                    const SQvFittedPolynomial &form, const SPointBasis &basis, Point point, Block block)
{
    constexpr int k_block = 128;
    double first = 1.0;
    double second = 1.0;
    form.inverse_scale(&first, &second);
    const int count = x.size();
    SBlockSums<M> sums;
    for (int start = 0; start < count; start += k_block) {
        const int end = std::min(count, start + k_block);
        for (int i = start; i < end; ++i) {
            const DD t = form.t_of(x.at(i), first, second);
            DD q[N];
            basis.values<N>(t, q);
            double high[N];
            double low[N];
            for (int k = 0; k < N; ++k)
                split(q[k].hi, &high[k], &low[k]);
            point(t, y_scale(y.at(i)), q, high, low, &sums);  // y scaled exactly: by a power of two
        }
        block(&sums);
    }
}

// The sums of the least squares in the point basis, gathered in one pass:
// of q_j q_k (j <= k, row by row) and of y q_k, and those of |y| and y^2
// for the bound of the solution.
struct SBasisSums
{
    DD gram[k_max * (k_max + 1) / 2];
    DD weighted[k_max];
    double absolute_y = 0.0;
    double squares_y = 0.0;

    static int at(int j, int k, int n) { return j * n - j * (j - 1) / 2 + (k - j); }  // j <= k
};

template <int N>
void gather_basis_sums(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                       const SQvFittedPolynomial &form, const SPointBasis &basis, SBasisSums *sums)
{
    constexpr int G = N * (N + 1) / 2;
    double absolute_y = 0.0;
    double squares_y = 0.0;
    for_each_point<N, G + N>(
        x, y, y_scale, form, basis,
        [&](const DD &, double v, const DD *q, const double *high, const double *low, SBlockSums<G + N> *block) {
            absolute_y += std::fabs(v);
            squares_y += v * v;
            double v_high = 0.0, v_low = 0.0;
            split(v, &v_high, &v_low);
            int entry = 0;
            for (int j = 0; j < N; ++j) {
                for (int k = j; k < N; ++k) {
                    double product = 0.0, rest = 0.0;
                    product_terms(q[j], high[j], low[j], q[k], high[k], low[k], &product, &rest);
                    block->add(entry++, product, rest);
                }
                double product = 0.0, error = 0.0;
                exact_product(v, v_high, v_low, q[j].hi, high[j], low[j], &product, &error);
                block->add(G + j, product, error + v * q[j].lo);
            }
        },
        [&](SBlockSums<G + N> *block) {
            DD totals[G + N];
            block->add_to(totals);
            for (int e = 0; e < G; ++e)
                sums->gram[e] = sums->gram[e] + totals[e];
            for (int k = 0; k < N; ++k)
                sums->weighted[k] = sums->weighted[k] + totals[G + k];
        });
    sums->absolute_y = absolute_y;
    sums->squares_y = squares_y;
}

// The sums of r q_k over the points, r the residual of the polynomial in
// t `fit` (its values as the fit gives them, in double-double): its least
// squares in the basis is what those values miss the least-squares values
// by.
template <int N>
void gather_residual_sums(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                          const SQvFittedPolynomial &fit, const SPointBasis &basis, DD *projection)
{
    for_each_point<N, N>(
        x, y, y_scale, fit, basis,
        [&](const DD &t, double v, const DD *q, const double *high, const double *low, SBlockSums<N> *block) {
            // The fit's value as scaled_value() gives it, unrolled.
            DD value = fit.basis[N - 1];
            for (int k = N - 2; k >= 0; --k)
                value = value * t + fit.basis[k];
            const DD r = DD(v) - value;
            double r_high = 0.0, r_low = 0.0;
            split(r.hi, &r_high, &r_low);
            for (int k = 0; k < N; ++k) {
                double product = 0.0, rest = 0.0;
                product_terms(r, r_high, r_low, q[k], high[k], low[k], &product, &rest);
                block->add(k, product, rest);
            }
        },
        [&](SBlockSums<N> *block) {
            DD totals[N];
            block->add_to(totals);
            for (int k = 0; k < N; ++k)
                projection[k] = projection[k] + totals[k];
        });
}

// Whether every polynomial in t of n terms whose value at t[i], for n of
// the points far apart from one another (Leja points of the data), lies
// within near[i] of that of `solution` (its coefficients of the powers of
// t, coefficient j known to within known[j]) has terms that reach beyond
// `limit` over |t| <= reach (as size_over_points() adds them). Such a
// polynomial differs from the solution by the sum over the points of its
// change there times their Lagrange polynomials: its coefficient of t^j
// by at most the sum of near[i] times that coefficient of Lagrange
// polynomial i, which is at most that of the product of (t + |t[m]|) over
// the other points divided by the product of their distances.
bool all_beyond(int n, const DD *t, const double *near, const DD *solution, const double *known, double reach,
                long double limit)
{
    long double moved[k_max] = {};  // the most coefficient j may move
    for (int i = 0; i < n; ++i) {
        long double product[k_max] = {1.0L};
        long double distance = 1.0L;
        int degree = 0;
        for (int m = 0; m < n; ++m) {
            if (m == i)
                continue;
            const long double apart = std::fabs((t[i] - t[m]).hi);
            if (!(apart > 0.0L))
                return false;
            distance *= apart;
            ++degree;
            for (int j = degree; j >= 0; --j)
                product[j] = (j > 0 ? product[j - 1] : 0.0L) + std::fabs(t[m].hi) * product[j];
        }
        for (int j = 0; j < n; ++j)
            moved[j] += near[i] * product[j] / distance;
    }
    long double least = 0.0L;  // the size such a polynomial reaches at least
    long double reach_power = 1.0L;
    for (int j = 0; j < n; ++j) {
        least += std::max(0.0L, std::fabs(solution[j].hi) - known[j] - moved[j]) * reach_power;
        reach_power *= reach;
    }
    return least > limit;
}

// What a fit in a point basis found.
enum class EBasisFit
{
    fitted,     // the fit
    factorise,  // no fit: the factorisation decides
    refuse,     // a least squares so steep that no fit near it can be held
};

// The fit from the sums of one pass in a point basis, where those in the
// powers of t are not enough. Its bound takes the sums' error (2^-96 of
// the sums of |terms|, as for the moments) and the rounding of the basis
// at the points through the inverse of the normal matrix, and the
// rounding of its coefficients of the powers of t (2^-100 of the sizes
// their recurrence reaches over |t| <= reach). Where that says that its
// values are those of the least-squares fit to within `tolerance` at every
// point, it is the fit. Where it does not (points bunched so tightly that
// the powers of t carry the fit only to their rounding), its values are
// measured as the factorisation measures them: the least squares of their
// residuals in the basis is what they miss the least-squares values by,
// and a fit that misses by more than `tolerance` is corrected by it, the
// better of the two taken. `factorise` where the best, with what the
// measure may be off by, misses by more than `tolerance`, or the basis or
// its sums fail; `refuse` where the least squares is too steep for any
// fit near it to be held (against `reference`, as the fit is judged);
// `fit` is then left as it was.
// Coefficients in the basis that move no value by more than a sixteenth of
// `tolerance` in all are left out: where the points bunch, the basis
// polynomials are scaled up by as much as the points are close, and the
// rounding of such a coefficient, a few units of 2^-106, became terms of
// the powers of t: eight points, six of them within 3e-14, got a fit of
// terms near 2^40 times its values, carried to 2^-68 of them (the
// factorisation: terms near 2^8, values to 2^-98), and a constant over
// x = 5e-324 .. 7e113 got terms near 2^-50 that cancel at the points,
// until the fit's smallest terms were taken for its rounding residue and
// left out, and its values missed by 2^-55.
EBasisFit solve_by_point_basis(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                               const SPointBasis &basis, SQvFittedPolynomial *fit, double reach, double tolerance,
                               double reference)
{
    const int n = fit->terms;
    // A basis whose recurrence loses more than 60 of its bits at the
    // points carries neither the bound nor the measure below: the pass is
    // not made.
    for (int k = 0; k < n; ++k) {
        if (!(basis.rounding[k] <= 0x1p-40 * basis.largest[k]))
            return EBasisFit::factorise;
    }
    SBasisSums sums;
    with_unknowns(n, [&](auto unknowns) {
        gather_basis_sums<decltype(unknowns)::value>(x, y, y_scale, *fit, basis, &sums);
    });
    DD lower[k_max][k_max];
    if (!factor_symmetric(n, [&](int i, int j) { return sums.gram[SBasisSums::at(j, i, n)]; }, lower))
        return EBasisFit::factorise;
    DD solution[k_max];
    solve_factored(lower, n, sums.weighted, solution);

    DD power[k_max][k_max];
    double size[k_max][k_max];
    basis.powers(power, size);
    double spread[k_max];  // of the terms of q_k over |t| <= reach
    for (int k = 0; k < n; ++k) {
        spread[k] = 0.0;
        double reach_power = 1.0;
        for (int j = 0; j <= k; ++j) {
            spread[k] += size[k][j] * reach_power;
            reach_power *= reach;
        }
    }
    // The polynomial with these coefficients in the basis, in the powers of
    // t; returns the bound of the rounding that adds to its values.
    const auto to_powers = [&](const DD *coefficients, DD *out) {
        for (int j = 0; j < n; ++j) {
            DD sum;
            for (int k = j; k < n; ++k)
                sum = sum + coefficients[k] * power[k][j];
            out[j] = sum;
        }
        double rounding = 0.0;
        for (int k = 0; k < n; ++k)
            rounding += 0x1p-100 * std::fabs(coefficients[k].hi) * spread[k];
        return rounding;
    };

    // The errors of the normal matrix (the sums' and those of the basis's
    // rounding at the points) and of the right-hand side, through the
    // inverse of the normal matrix into the coefficients.
    const double count = static_cast<double>(x.size());
    double coefficient_error[k_max] = {};
    double inverse_norm = 0.0;     // largest row sum of |G^-1|
    double matrix_error = 0.0;     // largest row sum of the errors of G
    double basis_rounding = 0.0;   // sum over k of the rounding of q_k squared
    for (int k = 0; k < n; ++k) {
        const double gram_k = sums.gram[SBasisSums::at(k, k, n)].hi;
        double deviation = 0x1p-96 * std::sqrt(sums.squares_y * gram_k) + basis.rounding[k] * sums.absolute_y;
        double row_error = 0.0;
        for (int m = 0; m < n; ++m) {
            const double gram_m = sums.gram[SBasisSums::at(m, m, n)].hi;
            const double entry_error = 0x1p-96 * std::sqrt(gram_k * gram_m) + basis.rounding[k] * std::sqrt(count * gram_m)
                                       + basis.rounding[m] * std::sqrt(count * gram_k);
            row_error += entry_error;
            deviation += entry_error * std::fabs(solution[m].hi);
        }
        matrix_error = std::max(matrix_error, row_error);
        basis_rounding += basis.rounding[k] * basis.rounding[k];
        // Column k of the inverse of the normal matrix (a row, as it is
        // symmetric).
        DD unit[k_max];
        unit[k] = DD(1.0);
        DD column[k_max];
        solve_factored(lower, n, unit, column);
        double row_sum = 0.0;
        for (int j = 0; j < n; ++j) {
            coefficient_error[j] += std::fabs(column[j].hi) * deviation;
            row_sum += std::fabs(column[j].hi);
        }
        inverse_norm = std::max(inverse_norm, row_sum);
    }
    // The bound is a first-order one: it holds where the errors of the
    // normal matrix are small beside it. Where the points bunch so tightly
    // that the basis is rounding there (t values that only their low
    // parts tell apart), they are not, and the solution is no fit.
    if (!(inverse_norm * matrix_error <= 0x1p-20))
        return EBasisFit::factorise;
    double left_out = 0.0;
    for (int k = n - 1; k >= 1; --k) {
        const double moves = std::fabs(solution[k].hi) * (basis.largest[k] + basis.rounding[k]);
        if (left_out + moves <= 0x1p-4 * tolerance) {
            left_out += moves;
            solution[k] = DD();
        }
    }
    SQvFittedPolynomial solved = *fit;
    double basis_miss = left_out;  // of the solution in the basis, at the points
    for (int j = 0; j < n; ++j)
        basis_miss += coefficient_error[j] * (basis.largest[j] + basis.rounding[j]);
    const double bound = basis_miss + to_powers(solution, solved.basis);
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(solved.basis[j].hi))
            return EBasisFit::factorise;
    }
    // A least squares so steep that no fit near it could be held is
    // refused here, not after the factorisation (some five times slower)
    // has found it too steep: a cluster of 100,000 points over x 0..10 and
    // one point at 1e7 took 0.7 s to be refused, where the same with that
    // point at 1e6 was fitted in 0.06 s. A fit is held only where its
    // terms reach no more than k_steepest of the reference over the points
    // and, from the factorisation, its miss as that measures it (the
    // least squares of its residuals, at the points) is within
    // k_factorised_miss of it. Its residuals are computed to 2^-100 of its
    // size; their least squares moves by as much at a point times the sum
    // over the points of the size of the kernel of the least squares
    // there, at most the root of the count times the point's leverage
    // (q^T G^-1 q, at most 1). At n points far apart such a fit lies
    // within twice that of the least squares, and of this solution, which
    // lies within basis_miss of it. Where every polynomial that near is
    // steeper than k_steepest of the reference (by more than the rounding
    // of a size taken in double), none is held.
    const long double steepest = (1.0L + 0x1p-40L) * k_steepest * reference;
    SPointBasis leja;
    if (n > 1 && size_over_points(solved.basis, n, reach) > steepest
        && (basis.newton || leja.find_newton(x, *fit, n))) {
        const SPointBasis &nodes = basis.newton ? basis : leja;
        double first = 1.0;
        double second = 1.0;
        fit->inverse_scale(&first, &second);
        DD t[k_max];
        double near[k_max];
        for (int i = 0; i < n; ++i) {
            t[i] = fit->t_of(x.at(nodes.point[i]), first, second);
            DD q[k_max];
            with_unknowns(n, [&](auto unknowns) { basis.values<decltype(unknowns)::value>(t[i], q); });
            DD weight[k_max];
            solve_factored(lower, n, q, weight);
            double leverage = 0.0;
            for (int k = 0; k < n; ++k)
                leverage += weight[k].hi * q[k].hi;
            const double kernel = std::sqrt(count * std::min(1.0, 2.0 * std::fabs(leverage)));
            near[i] = 2.0 * (k_factorised_miss * reference + kernel * 0x1p-100 * k_steepest * reference + basis_miss);
        }
        double known[k_max] = {};  // the rounding of the coefficients of t^j
        for (int j = 0; j < n; ++j) {
            for (int k = j; k < n; ++k)
                known[j] += 0x1p-100 * std::fabs(solution[k].hi) * size[k][j];
        }
        if (all_beyond(n, t, near, solved.basis, known, reach, steepest))
            return EBasisFit::refuse;
    }
    if (std::isfinite(bound) && bound <= tolerance) {
        *fit = solved;
        return EBasisFit::fitted;
    }
    // A measure in the basis is one of the least squares in the space of
    // the polynomials only to the basis's rounding at the points, relative
    // to its smallest singular value, in the size of the residuals (at
    // most twice that of the values): what the measure may be off by. The
    // orthogonal polynomials of eight points, seven of them within 2e-14,
    // measured a miss of 2e-22 of the values' size where it was 8e-21.
    const double perturbation = std::sqrt(count * basis_rounding * inverse_norm);
    const double uncertainty = perturbation * 2.0 * std::sqrt(sums.squares_y);
    if (!(uncertainty <= 0x1p-4 * tolerance))
        return EBasisFit::factorise;

    // The rounding of the sums of the residuals (2^-96 of those of their
    // sizes, each at most twice the values) through the inverse of the
    // normal matrix, at the points.
    double largest_gram = 0.0;
    double basis_reach = 0.0;
    for (int k = 0; k < n; ++k) {
        largest_gram = std::max(largest_gram, sums.gram[SBasisSums::at(k, k, n)].hi);
        basis_reach += basis.largest[k] + basis.rounding[k];
    }
    const double residual_rounding = 0x1p-95 * std::sqrt(sums.squares_y * largest_gram) * inverse_norm * basis_reach;
    // What a fit's values miss by at any point, and its correction in the
    // basis: the smaller of the root of the sum of its squares over the
    // points and the sizes of the correction's terms there (the root
    // counts every point: 20,000 points within 1e-3 of 0 and one at 1 went
    // to the factorisation, some ten times slower, though their fit was
    // within 2^-72).
    const auto miss_of = [&](const SQvFittedPolynomial &p, DD *correction) {
        DD projection[k_max];
        with_unknowns(n, [&](auto unknowns) {
            gather_residual_sums<decltype(unknowns)::value>(x, y, y_scale, p, basis, projection);
        });
        solve_factored(lower, n, projection, correction);
        double square = 0.0;
        double terms = residual_rounding;
        for (int k = 0; k < n; ++k) {
            square += correction[k].hi * projection[k].hi;
            terms += std::fabs(correction[k].hi) * (basis.largest[k] + basis.rounding[k]);
        }
        return std::min(std::sqrt(std::max(0.0, square)), terms);
    };
    DD correction[k_max];
    double miss = miss_of(solved, correction);
    if (!(miss <= tolerance)) {
        SQvFittedPolynomial corrected = solved;
        DD shift[k_max];
        to_powers(correction, shift);
        for (int k = 0; k < n; ++k)
            corrected.basis[k] = corrected.basis[k] + shift[k];
        const double corrected_miss = miss_of(corrected, correction);
        if (corrected_miss < miss) {
            solved = corrected;
            miss = corrected_miss;
        }
    }
    // The powers of t carry a fit's values only to some 2^-106 of the size
    // its terms reach over the points: held in them, no solution (the
    // factorisation's neither) gives the values of a fit that steep more
    // closely. Such a fit is taken where its miss is within that, up to
    // 2^-42 of the largest |y|: a cluster within 1e-5 and one far point,
    // its fit 2^50 to 2^62 times its values, went to the factorisation,
    // some eight times slower, for a fit no closer. Beyond that the
    // factorisation decides: a basis's rounding can make a fit steeper
    // than the least squares, and nine points, eight of them within 4e-15,
    // got terms 2^68 times their values, there 2^51, and values to 2^-39,
    // there to 2^-54.
    const double carried =
        std::max(tolerance, std::min(0x1p-106 * size_over_points(solved.basis, n, reach), 0x1p28 * tolerance));
    if (!(miss + uncertainty <= carried))
        return EBasisFit::factorise;
    *fit = solved;
    return EBasisFit::fitted;
}

// The fit in the points' orthogonal polynomials, or where their
// recurrence does not carry it, in the Newton basis on Leja points.
EBasisFit solve_by_point_bases(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                               SQvFittedPolynomial *fit, double reach, double tolerance, double reference)
{
    SPointBasis basis;
    if (basis.find_orthogonal(x, *fit, fit->terms)) {
        const EBasisFit found = solve_by_point_basis(x, y, y_scale, basis, fit, reach, tolerance, reference);
        if (found != EBasisFit::factorise)
            return found;
    }
    if (!basis.find_newton(x, *fit, fit->terms))
        return EBasisFit::factorise;
    return solve_by_point_basis(x, y, y_scale, basis, fit, reach, tolerance, reference);
}

// The passes that factorise the points take them in chunks of a fixed
// number of points: each chunk is rotated into a factor of its own, and
// the chunks' factors are rotated into the whole one in chunk order, their
// rows as rows. The chunks are fixed by the count alone, never by the
// machine, so that a fit's bits are the same on any number of threads;
// a set of one chunk is factorised as a whole, as it was before.
constexpr int k_chunk_points = 4096;
// Threads a pass over the points runs on at most, the caller's included.
constexpr int k_most_workers = 8;

// The processors this process may run on (its affinity, where the system
// says; a container given 2 of 8 cores runs no more than 2 workers).
int usable_processors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int chunks_of(int count)
{
    return count <= k_chunk_points ? 1 : (count + k_chunk_points - 1) / k_chunk_points;
}

// The points of chunk c among `count`: [*begin, *end).
void chunk_points(int c, int count, int *begin, int *end)
{
    *begin = c * k_chunk_points;
    *end = std::min(count, *begin + k_chunk_points);
}

// Threads that run the chunks of the passes of one factorisation: started
// with the first pass of more than one chunk, and joined when the
// factorisation is done (no thread outlives the fit). run() returns when
// every chunk is done; an exception of a chunk reaches its caller (the
// first one a thread met; the others take no further chunks).
class CChunkWorkers
{
public:
    // Up to `workers` threads, the caller one of them, and no more than
    // chunks_of(points).
    CChunkWorkers(int workers, int points) : m_threads(std::max(1, std::min(workers, chunks_of(points)))) { }
    CChunkWorkers(const CChunkWorkers &) = delete;
    CChunkWorkers &operator=(const CChunkWorkers &) = delete;
    ~CChunkWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_start.notify_all();
        for (std::thread &thread : m_started)
            thread.join();
    }

    // The threads the chunks may run on, the caller's included.
    int threads() const { return m_threads; }

    // task(c) for each chunk c (0 .. chunks - 1), each once.
    void run(int chunks, const std::function<void(int)> &task)
    {
        if (chunks <= 1 || m_threads <= 1) {
            for (int c = 0; c < chunks; ++c)
                task(c);
            return;
        }
        start_threads();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_task = &task;
            m_chunks = chunks;
            m_next = 0;
            m_busy = static_cast<int>(m_started.size());
            m_errors.assign(m_started.size() + 1, nullptr);
            ++m_round;
        }
        m_start.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_task = nullptr;
        for (const std::exception_ptr &error : m_errors) {
            if (error)
                std::rethrow_exception(error);
        }
    }

private:
    void start_threads()
    {
        while (static_cast<int>(m_started.size()) + 1 < m_threads) {
            // Where a thread (or the room to note it) cannot be had, those
            // started and the caller do the chunks.
            try {
                const int slot = static_cast<int>(m_started.size()) + 1;
                m_started.emplace_back([this, slot] { serve(slot); });
            } catch (const std::system_error &) {
                m_threads = static_cast<int>(m_started.size()) + 1;
            } catch (const std::bad_alloc &) {
                m_threads = static_cast<int>(m_started.size()) + 1;
            }
        }
    }
    void serve(int slot)
    {
        long long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_stopping || m_round != seen; });
                if (m_stopping)
                    return;
                seen = m_round;
            }
            work(slot);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                --m_busy;
            }
            m_done.notify_one();
        }
    }
    void work(int slot)
    {
        try {
            for (int c = m_next++; c < m_chunks; c = m_next++)
                (*m_task)(c);
        } catch (...) {
            m_errors[static_cast<std::size_t>(slot)] = std::current_exception();
            m_next = m_chunks;
        }
    }

    int m_threads;
    std::vector<std::thread> m_started;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    bool m_stopping = false;
    long long m_round = 0;
    const std::function<void(int)> *m_task = nullptr;
    int m_chunks = 0;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    std::vector<std::exception_ptr> m_errors;
};

// How the passes over the points run: on which threads, whether they may
// take the fused multiply-add where the processor has one, whether the
// rotations of the first may be kept, and how many chunks of points a
// thread may rotate side by side at most (0: as many as the processor
// allows).
struct SPassSettings
{
    CChunkWorkers *workers = nullptr;
    bool fused = true;
    bool keep = true;
    int side = 0;
};

// Runs task(c) for each chunk c (0 .. chunks - 1) on `workers` (on the
// caller alone where there are none).
template <typename Task>
void for_each_chunk(int chunks, CChunkWorkers *workers, Task task)
{
    if (workers == nullptr) {
        for (int c = 0; c < chunks; ++c)
            task(c);
        return;
    }
    workers->run(chunks, std::function<void(int)>(task));
}

// Least squares by Givens rotations of the rows [a_0 .. a_(n-1), b], one
// point at a time, into a triangular factor, all in double-double. Entries
// of at most 1 in size keep the factor's entries near the square root of
// the number of points. A column that no row reaches gets the coefficient
// 0. A row may carry more than one b (entries n .. last): each is rotated
// along as it alone would be, as a rotation is fixed by the columns a.
constexpr int k_factor_width = k_max + 2;  // the columns and two b
using Factor = DD[k_max][k_factor_width];

// v as the value type of apply_steps(): itself, or in both lanes.
using Pair = SQvDoubleDoublePair;
template <typename Value>
inline Value in_lanes(const DD &v)
{
    if constexpr (std::is_same_v<Value, DD>)
        return v;
    else
        return Value(v, v);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__FMA__)
#define QV_FIT_FUSED_PRODUCTS 1
// The passes that rotate the points into a factor, or apply the rotations
// kept, take the errors of their products in both lanes from a fused
// multiply-add where the processor has one (a function built for it), and
// from the factors' halves elsewhere (today's way, and the only way in
// other builds). Both give the same error, exactly, and so the same bits,
// where the factors lie within 2^-480 .. 2^400 in size or are 0 (their
// products then within 2^-960 .. 2^800): the entries the passes start
// from are looked at (within 2^400), the rotations keep entries within
// the square root of the count times that, and every factor below 2^-480
// that is not 0 is noted in small_factors (the mask of its lanes), in
// which case the pass is made again with the halves (for the points of
// the lanes noted).
// fma(a, b, -p) in every lane, inlined only into functions built for the
// fused multiply-add (and for vectors of four or eight doubles): one
// instruction there (the processor's own, declared by immintrin.h; other
// compilers take each lane's fma()). Every function from those down to
// these is always inlined (the lanes' operators, the passes' helpers; no
// lambda), so that none of them is ever built apart, for any processor,
// at any optimisation level.
using Lanes2 = SQvDoubleDoubleLanesOf<2>::Lanes;
using Lanes4 = SQvDoubleDoubleLanesOf<4>::Lanes;
using Lanes8 = SQvDoubleDoubleLanesOf<8>::Lanes;
[[gnu::always_inline]] inline Lanes2 fused_errors(Lanes2 a, Lanes2 b, Lanes2 p)
{
    return Lanes2{std::fma(a[0], b[0], -p[0]), std::fma(a[1], b[1], -p[1])};
}
#if defined(__clang__)
template <typename Lanes>
[[gnu::always_inline]] inline Lanes fused_errors(Lanes a, Lanes b, Lanes p)
{
    Lanes error = p;
    for (int i = 0; i < static_cast<int>(sizeof(Lanes) / sizeof(double)); ++i)
        error[i] = std::fma(a[i], b[i], -p[i]);
    return error;
}
#else
[[gnu::always_inline]] inline Lanes4 fused_errors(Lanes4 a, Lanes4 b, Lanes4 p)
{
    return __builtin_ia32_vfmsubpd256(a, b, p);
}
[[gnu::always_inline]] inline Lanes8 fused_errors(Lanes8 a, Lanes8 b, Lanes8 p)
{
    return __builtin_ia32_vfmsubpd512_mask(a, b, p, static_cast<__mmask8>(-1), _MM_FROUND_CUR_DIRECTION);
}
#endif

template <int Width>
struct SCheckedFusedProducts
{
    using Lanes = typename SQvDoubleDoubleLanesOf<Width>::Lanes;
    // The lanes' comparisons.
    using Mask = decltype(Lanes{} < Lanes{});
    static constexpr bool fused = true;
    static inline thread_local Mask small_factors = {};

    [[gnu::always_inline]] static Lanes error(Lanes a, Lanes b, Lanes p)
    {
        small_factors |= small(a) | small(b);
        return fused_errors(a, b, p);
    }
    [[gnu::always_inline]] static Mask small(Lanes v)
    {
        const Mask magnitude = Mask{} + 0x7fffffffffffffffLL;
        const Lanes size = reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & magnitude);
        return (size < 0x1p-480) & (v != 0.0);
    }
};
template <int Width>
using FusedLanes = SQvDoubleDoubleLanesOf<Width, SCheckedFusedProducts<Width>>;
// The same without the check (for products whose factors lie within 1/2
// .. 1 in size).
template <int Width>
struct SFusedProducts
{
    using Lanes = typename SQvDoubleDoubleLanesOf<Width>::Lanes;
    static constexpr bool fused = true;

    [[gnu::always_inline]] static Lanes error(Lanes a, Lanes b, Lanes p) { return fused_errors(a, b, p); }
};
using FusedPair = FusedLanes<2>;

// Whether the processor has the fused multiply-add.
bool fused_products()
{
    static const bool has = __builtin_cpu_supports("fma");
    return has;
}

#define QV_FIT_WIDE_LANES 1
// How many chunks of points a thread may rotate side by side, in the
// lanes of one vector, two lanes a chunk: two where the processor has
// vectors of four doubles (and the fused multiply-add), four where it has
// vectors of eight; one (a vector of two) elsewhere.
int widest_lock_step()
{
    static const int widest = !__builtin_cpu_supports("fma")      ? 1
                              : __builtin_cpu_supports("avx512f") ? 4
                              : __builtin_cpu_supports("avx2")    ? 2
                                                                  : 1;
    return widest;
}
#else
int widest_lock_step()
{
    return 1;
}
#endif

// The largest entry a fused pass starts from (its high parts), where the
// products' errors are exact.
constexpr double k_fused_largest = 0x1p400;

// What step j of a row's rotation into the factor did: nothing (its entry
// j was 0), the factor's row j was empty and took the row as it was (the
// row's later steps do nothing), or a rotation by (c, s).
enum class EStep : unsigned char
{
    none,
    taken,
    rotated,
};

// The rotation that takes (a, b) to (h, 0), c = a / h and s = b / h,
// applied to entries j + 1 .. last of the factor's row r and of the
// point's row; entry j of the point's row becomes 0, and h is returned.
template <typename Value>
[[gnu::always_inline]] inline Value rotate_entries(const Value &a, const Value &b, Value *r, Value *row, int j,
                                                   int last, Value *c, Value *s)
{
    const Value h = sqrt(a * a + b * b);
    const Value cosine = a / h;
    const Value sine = b / h;
    row[j] = Value();
    for (int k = j + 1; k <= last; ++k) {
        const Value upper = r[k];
        r[k] = cosine * upper + sine * row[k];
        row[k] = cosine * row[k] - sine * upper;
    }
    *c = cosine;
    *s = sine;
    return h;
}

// Step j of rotating `row` (entries j .. last) into row j of the factor,
// `r`; where `step` is given, what it did is written there and a
// rotation's c and s to turn[0 .. 3] (high and low parts). False where
// the factor's row was empty and took the point's row: the row's later
// steps do nothing.
inline bool rotate_step(DD *r, DD *row, int j, int last, EStep *step, double *turn)
{
    const DD b = row[j];
    if (b.hi == 0.0)
        return true;
    const DD a = r[j];
    if (a.hi == 0.0) {
        // An empty row of the factor takes the point's row as it is.
        for (int k = j; k <= last; ++k) {
            r[k] = row[k];
            row[k] = DD();
        }
        if (step != nullptr)
            *step = EStep::taken;
        return false;
    }
    // Entries far from 1 are scaled by a power of two first so that
    // their squares do not fall out of the double range.
    const double larger = std::max(std::fabs(a.hi), std::fabs(b.hi));
    const int e = larger < 0x1p-400 || larger > 0x1p400 ? std::ilogb(larger) : 0;
    const DD a1 = e == 0 ? a : times_power_of_two(a, -e);
    const DD b1 = e == 0 ? b : times_power_of_two(b, -e);
    DD c;
    DD s;
    const DD h = rotate_entries(a1, b1, r, row, j, last, &c, &s);
    r[j] = e == 0 ? h : times_power_of_two(h, e);
    if (step != nullptr) {
        *step = EStep::rotated;
        turn[0] = c.hi;
        turn[1] = c.lo;
        turn[2] = s.hi;
        turn[3] = s.lo;
    }
    return true;
}

// Rotates `row` (entries 0 .. last) into the factor of its n columns.
// Where `steps` is given, step j is written to steps[j] and a rotation's
// c and s to turns[4 j .. 4 j + 3]: applied to a further b in the
// same order (apply_steps()), they make the same factor entries for it.
inline void rotate_row(Factor factor, DD *row, int n, int last, EStep *steps, double *turns)
{
    for (int j = 0; j < n; ++j) {
        if (!rotate_step(factor[j], row, j, last, steps != nullptr ? &steps[j] : nullptr,
                         steps != nullptr ? &turns[4 * j] : nullptr))
            break;
    }
}

// Factorisations of the same shape (n columns and one b), their rows
// rotated in side by side, each in a lane of each entry, each lane to the
// very entries rotate_row() makes (a step that any lane takes otherwise
// than by a rotation of entries near 1 is taken by rotate_step() for each
// lane alone). The lanes go in twos, of one chunk of points: where
// `steps` is given, the steps of the second lane of two, 2 g + 1, are
// written to steps[g] and turns[g] as rotate_row() writes them.
template <typename LanesType>
using FactorLanesOf = LanesType[k_max][k_max + 1];

#ifdef __FMA__
// The lanes would round the products' parts that the compiler may fuse in
// the single computation otherwise: each factorisation goes alone.
constexpr bool k_in_lanes = false;
#else
constexpr bool k_in_lanes = true;
#endif

template <typename LanesType>
[[gnu::always_inline]] inline void rotate_row_lanes(FactorLanesOf<LanesType> factor, LanesType *row, int n,
                                                    EStep *const *steps, double *const *turns)
{
    constexpr int width = LanesType::k_width;
    using Lanes = typename LanesType::Lanes;
    bool going[width];
    for (int lane = 0; lane < width; ++lane)
        going[lane] = true;
    bool all_going = true;
    for (int j = 0; j < n; ++j) {
        LanesType *r = factor[j];
        bool plain = all_going;
        if (plain) {
            const Lanes a = r[j].hi < 0.0 ? -r[j].hi : r[j].hi;
            const Lanes b = row[j].hi < 0.0 ? -row[j].hi : row[j].hi;
            const Lanes larger = a < b ? b : a;
            const auto lanes = (a != 0.0) & (b != 0.0) & (larger >= 0x1p-400) & (larger <= 0x1p400);
            for (int lane = 0; lane < width; ++lane)
                plain = plain && lanes[lane] != 0;
        }
        if (plain) {
            const LanesType a = r[j];
            const LanesType b = row[j];
            LanesType c;
            LanesType s;
            r[j] = rotate_entries(a, b, r, row, j, n, &c, &s);
            if (steps != nullptr) {
                for (int g = 0; g < width / 2; ++g) {
                    steps[g][j] = EStep::rotated;
                    turns[g][4 * j] = c.hi[2 * g + 1];
                    turns[g][4 * j + 1] = c.lo[2 * g + 1];
                    turns[g][4 * j + 2] = s.hi[2 * g + 1];
                    turns[g][4 * j + 3] = s.lo[2 * g + 1];
                }
            }
            continue;
        }
        for (int lane = 0; lane < width; ++lane) {
            if (!going[lane])
                continue;
            DD lane_r[k_factor_width];
            DD lane_row[k_factor_width];
            for (int k = j; k <= n; ++k) {
                lane_r[k] = r[k].lane(lane);
                lane_row[k] = row[k].lane(lane);
            }
            const bool kept = lane % 2 == 1 && steps != nullptr;
            going[lane] = rotate_step(lane_r, lane_row, j, n, kept ? &steps[lane / 2][j] : nullptr,
                                      kept ? &turns[lane / 2][4 * j] : nullptr);
            all_going = all_going && going[lane];
            for (int k = j; k <= n; ++k) {
                r[k].set_lane(lane, lane_r[k]);
                row[k].set_lane(lane, lane_row[k]);
            }
        }
    }
}

// How many groups of steps a value of apply_steps() takes: a DD one, and
// lanes one for each `per_row` of them (a chunk's: those lanes take its
// steps).
template <typename Value, int per_row = 2>
constexpr int step_groups()
{
    if constexpr (std::is_same_v<Value, DD>)
        return 1;
    else
        return Value::k_width / per_row;
}

// The steps a row's rotation took (rotate_row()), applied to a further b
// of that row (a DD, or in lanes, `per_row` lanes a row (two or one), the
// steps and turns of the row of lanes per_row g .. per_row g + per_row - 1
// in steps[g] and turns[g]): its entries of the factor, entry(j) of row j.
// A step that the rows of the lanes take otherwise than all by a rotation
// is taken for each row's lanes alone.
template <int per_row = 2, typename Value, typename Entry>
[[gnu::always_inline]] inline void apply_steps(int n, Value b, const EStep *const *steps, const double *const *turns,
                                               Entry entry)
{
    constexpr int groups = step_groups<Value, per_row>();
    bool going[groups];
    for (int g = 0; g < groups; ++g)
        going[g] = true;
    for (int j = 0; j < n; ++j) {
        bool rotated = true;
        for (int g = 0; g < groups; ++g)
            rotated = rotated && going[g] && steps[g][j] == EStep::rotated;
        if (rotated) {
            Value c;
            Value s;
            if constexpr (groups == 1) {
                c = in_lanes<Value>(DD(turns[0][4 * j], turns[0][4 * j + 1]));
                s = in_lanes<Value>(DD(turns[0][4 * j + 2], turns[0][4 * j + 3]));
            } else {
                // Every lane's turn gathered first, and the lanes made of
                // them whole.
                DD c_lanes[Value::k_width];
                DD s_lanes[Value::k_width];
                for (int g = 0; g < groups; ++g) {
                    for (int lane = per_row * g; lane < per_row * (g + 1); ++lane) {
                        c_lanes[lane] = DD(turns[g][4 * j], turns[g][4 * j + 1]);
                        s_lanes[lane] = DD(turns[g][4 * j + 2], turns[g][4 * j + 3]);
                    }
                }
                c = Value::of(c_lanes);
                s = Value::of(s_lanes);
            }
            Value &upper = entry(j);
            const Value before = upper;
            upper = c * before + s * b;
            b = c * b - s * before;
            continue;
        }
        if constexpr (groups == 1) {
            if (steps[0][j] == EStep::taken) {
                entry(j) = b;
                return;
            }
        } else {
            for (int g = 0; g < groups; ++g) {
                if (!going[g] || steps[g][j] == EStep::none)
                    continue;
                Value &upper = entry(j);
                const DD c(turns[g][4 * j], turns[g][4 * j + 1]);
                const DD s(turns[g][4 * j + 2], turns[g][4 * j + 3]);
                for (int lane = per_row * g; lane < per_row * (g + 1); ++lane) {
                    const DD before = upper.lane(lane);
                    const DD lane_b = b.lane(lane);
                    if (steps[g][j] == EStep::taken) {
                        upper.set_lane(lane, lane_b);
                        continue;
                    }
                    upper.set_lane(lane, c * before + s * lane_b);
                    b.set_lane(lane, c * lane_b - s * before);
                }
                going[g] = steps[g][j] != EStep::taken;
            }
        }
    }
}
template <typename Value, typename Entry>
inline void apply_steps(int n, const Value &b, const EStep *steps, const double *turns, Entry entry)
{
    static_assert(step_groups<Value>() == 1, "one row's steps");
    apply_steps(n, b, &steps, &turns, entry);
}

// The least squares of the b in entry `column` of the factor of n columns;
// returns the norm of the projection of that b onto the columns: of the
// solution's values at the points.
double solve_factor(const Factor factor, int n, int column, DD *solution)
{
    double projected = 0.0;
    for (int j = n - 1; j >= 0; --j) {
        const DD *r = factor[j];
        projected += r[column].hi * r[column].hi;
        if (r[j].hi == 0.0) {
            solution[j] = DD();
            continue;
        }
        DD sum = r[column];
        for (int k = j + 1; k < n; ++k)
            sum = sum - r[k] * solution[k];
        solution[j] = sum / r[j];
    }
    return std::sqrt(projected);
}

// The rows of a chunk's factor (entries 0 .. last, n columns) rotated
// into `factor` as rows, in order. Where `steps` is given, the steps of
// the chunk's row j are written to steps[n j ..] and its turns to
// turns[4 n j ..] as rotate_row() writes them (steps left none where
// nothing is done): applied to a further b's entries of the chunk's
// factor (apply_merge()), they make the entries a rotation of the chunk's
// points into `factor` would make of it.
void merge_factor(Factor factor, const Factor chunk, int n, int last, EStep *steps, double *turns)
{
    for (int j = 0; j < n; ++j) {
        DD row[k_factor_width];
        for (int k = j; k <= last; ++k)
            row[k] = chunk[j][k];
        rotate_row(factor, row, n, last, steps != nullptr ? &steps[n * j] : nullptr,
                   steps != nullptr ? &turns[4 * n * j] : nullptr);
    }
}

// The steps merge_factor() kept for a chunk, applied to a further b's
// entries of the chunk's factor (chunk_entry(j) of row j): its entries of
// the whole factor, entry(j) of row j.
template <typename Value, typename ChunkEntry, typename Entry>
void apply_merge(int n, ChunkEntry chunk_entry, const EStep *steps, const double *turns, Entry entry)
{
    for (int j = 0; j < n; ++j)
        apply_steps(n, Value(chunk_entry(j)), &steps[n * j], &turns[4 * n * j], entry);
}

// A chunk's factor, one for each lane where the rows go in lanes.
struct SChunkFactor
{
    Factor lane[2];
};

// The factors of the chunks of `count` points: rotate_chunk(c, begin,
// end, lane) rotates the rows of points begin .. end - 1 into chunk c's
// factors `lane` (0 at the start), the chunks on `workers`.
template <typename RotateChunk>
std::vector<SChunkFactor> factorise_in_chunks(int count, CChunkWorkers *workers, RotateChunk rotate_chunk)
{
    const int chunks = chunks_of(count);
    std::vector<SChunkFactor> parts(static_cast<std::size_t>(chunks));
    for_each_chunk(chunks, workers, [&](int c) {
        int begin = 0;
        int end = 0;
        chunk_points(c, count, &begin, &end);
        rotate_chunk(c, begin, end, parts[static_cast<std::size_t>(c)].lane);
    });
    return parts;
}

// The chunks' factors of lane `lane` merged into `factor` in chunk order
// (merge_factor(); where `steps` is given, the steps of chunk c written
// from steps[c n n] and its turns from turns[4 c n n]).
void merge_factors(const std::vector<SChunkFactor> &parts, int lane, int n, int last, Factor factor, EStep *steps,
                   double *turns)
{
    for (std::size_t c = 0; c < parts.size(); ++c) {
        merge_factor(factor, parts[c].lane[lane], n, last, steps != nullptr ? &steps[c * n * n] : nullptr,
                     steps != nullptr ? &turns[c * 4 * n * n] : nullptr);
    }
}

// The least squares of the rows [a_0 .. a_(n-1), b], `fill_row(i, row)`
// giving row i (called on up to `workers` threads at once); returns what
// solve_factor() returns.
template <typename FillRow>
double solve_rows(int count, int n, CChunkWorkers *workers, FillRow fill_row, DD *solution)
{
    const std::vector<SChunkFactor> parts = factorise_in_chunks(count, workers, [&](int, int begin, int end, Factor *lane) {
        for (int i = begin; i < end; ++i) {
            DD row[k_factor_width];
            fill_row(i, row);
            rotate_row(lane[0], row, n, n, nullptr, nullptr);
        }
    });
    Factor factor;
    merge_factors(parts, 0, n, n, factor, nullptr, nullptr);
    return solve_factor(factor, n, n, solution);
}

// A double-double number times 2^e, its high part between 1/2 and 1 in
// size (or 0): products of up to five differences of t, each perhaps no
// more than 2^-1074, stay inside the double range.
struct SScaled
{
    DD m;
    int e = 0;
};

[[gnu::always_inline]] inline SScaled scaled(const DD &v)
{
    if (v.hi == 0.0)
        return {};
    // The exponent std::frexp() gives, read from the bits of a normal
    // double (the Newton basis takes it at every step, at every point).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v.hi, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    int e = biased - 1022;
    if (biased == 0 || biased == 0x7ff)
        std::frexp(v.hi, &e);
    return {times_power_of_two(v, -e), e};
}

// a times factor; its parts' product with the error of their high parts
// from a fused multiply-add where `Fused` (the same, exactly: the high
// parts lie within 1/2 .. 1 in size).
template <bool Fused = k_qv_fused_products>
[[gnu::always_inline]] inline SScaled times(const SScaled &a, const DD &factor)
{
    const SScaled f = scaled(factor);
    if (a.m.hi == 0.0 || f.m.hi == 0.0)
        return {};
    SScaled product = scaled(SQvDoubleDoubleArithmetic<DD, double, Fused>::multiply(a.m, f.m));
    product.e += a.e + f.e;
    return product;
}

// |a| > |b|, to the precision of the high parts.
bool larger(const SScaled &a, const SScaled &b)
{
    if (a.m.hi == 0.0 || b.m.hi == 0.0)
        return b.m.hi == 0.0 && a.m.hi != 0.0;
    return a.e != b.e ? a.e > b.e : std::fabs(a.m.hi) > std::fabs(b.m.hi);
}

// A Newton basis of polynomials in t on Leja points of the data: basis
// polynomial k is the product of t minus nodes 0..k-1, node k the t where
// that product is largest (node 0 the t of largest size), scaled by a power
// of two to its value at its own node. No basis polynomial is larger than
// 1 at a point, and the rows of the nodes make a triangle with entries from
// 1/2 to 1 on its diagonal: least squares in this basis is well
// conditioned however the x values bunch, where in the powers of t it is
// not (x = 1e39, 1e163 and 3e287 make t values 1e-124 apart near -1).
struct SNewtonBasis
{
    int n = 0;
    DD nodes[k_max];
    int exponent[k_max] = {};  // basis polynomial k is the product times 2^-exponent[k]

    SNewtonBasis(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns, const SPassSettings &settings);
    // The basis polynomials at t (`Fused`: as times() takes it).
    template <bool Fused = k_qv_fused_products>
    [[gnu::always_inline]] void values(const DD &t, DD *row) const
    {
        SScaled product = scaled(DD(1.0));
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                product = times<Fused>(product, t - nodes[k - 1]);
            const int shift = product.e - exponent[k];
            row[k] = times_power_of_two(product.m, shift);
        }
    }
    // The same at t[g] in lane g of vectors of `Lanes` (the products
    // `Lanes` takes as values<Fused>() takes them), the parts of basis
    // polynomial k at t[g] in high[k][2 g + offset] and low[k][2 g +
    // offset]; false (what was written is not the basis) where a
    // difference of t and a node, or a value, takes a power of two beyond
    // the range of normal doubles to scale, which values() takes apart.
    template <typename Lanes>
    [[gnu::always_inline]] bool values_in_lanes(const DD *t, double (*high)[2 * Lanes::k_width],
                                                double (*low)[2 * Lanes::k_width], int offset) const
    {
        constexpr int width = Lanes::k_width;
        using Part = typename Lanes::Lanes;
        using Bits = decltype(Part{} < Part{});
        const auto exponent_of = [](Part v) { return (reinterpret_cast<Bits>(v) >> 52) & 0x7ff; };
        const auto power_of_two = [](Bits e) { return reinterpret_cast<Part>((e + 1023) << 52); };
        const Lanes at = Lanes::of(t);
        // As scaled(DD(1.0)): 1/2 times 2^1.
        Lanes m(DD(0.5));
        Bits e = Bits{} + 1;
        Bits zero = Bits{};  // lanes where the product is 0
        Bits outside = Bits{};
        for (int k = 0; k < n; ++k) {
            if (k > 0) {
                // times(): the difference scaled to 1/2 .. 1, the product
                // of the two, scaled again.
                const Lanes d = at - Lanes(nodes[k - 1]);
                const Bits biased = exponent_of(d.hi);
                zero |= d.hi == 0.0;
                outside |= ~zero & ((biased == 0) | (biased > 2044));
                const Bits d_e = biased - 1022;
                const Part d_power = power_of_two(-d_e);
                const Lanes f(d.hi * d_power, d.lo * d_power);
                const Lanes p = m * f;
                const Bits p_e = exponent_of(p.hi) - 1022;
                const Part p_power = power_of_two(-p_e);
                m = Lanes(p.hi * p_power, p.lo * p_power);
                e = p_e + e + d_e;
            }
            const Bits shift = e - exponent[k];
            outside |= ~zero & ((shift < -1022) | (shift > 1023));
            const Part power = power_of_two(shift);
            const Part row_high = reinterpret_cast<Part>(~zero & reinterpret_cast<Bits>(m.hi * power));
            const Part row_low = reinterpret_cast<Part>(~zero & reinterpret_cast<Bits>(m.lo * power));
            for (int g = 0; g < width; ++g) {
                high[k][2 * g + offset] = row_high[g];
                low[k][2 * g + offset] = row_low[g];
            }
        }
        for (int g = 0; g < width; ++g) {
            if (outside[g] != 0)
                return false;
        }
        return true;
    }
    // The coefficients of the powers of t of the polynomial with these
    // coefficients in the basis; false where one of them is beyond 2^100
    // in the unscaled basis. Those are divided differences of the
    // polynomial, at most 10 times the sum of the sizes of its
    // coefficients of the powers of t (|t| <= 1): such a fit is far too
    // steep to carry.
    bool powers(const DD *coefficients, DD *power) const;

private:
    // The nodes and their exponents (`Fused`: the products as times()
    // takes them); with the fused multiply-add, in a function built for
    // it, where the processor has one (false where not).
    template <bool Fused>
    void find_nodes(const QList<double> &x, const SQvFittedPolynomial &form);
#ifdef QV_FIT_FUSED_PRODUCTS
    [[gnu::target("fma"), gnu::flatten]]
#endif
    bool find_nodes_fused(const QList<double> &x, const SQvFittedPolynomial &form);
    // Pass k of find_nodes() over points begin .. end - 1: their largest
    // product and the first point where it is (`running` as there).
    template <bool Fused>
    void largest_in(const QList<double> &x, const SQvFittedPolynomial &form, double first, double second, int k,
                    std::vector<SScaled> &running, int begin, int end, SScaled *best, int *at) const;
#ifdef QV_FIT_FUSED_PRODUCTS
    [[gnu::target("fma"), gnu::flatten]] void largest_in_fused(const QList<double> &x, const SQvFittedPolynomial &form,
                                                               double first, double second, int k,
                                                               std::vector<SScaled> &running, int begin, int end,
                                                               SScaled *best, int *at) const;
#endif
    SPassSettings m_settings;
};

SNewtonBasis::SNewtonBasis(const QList<double> &x, const SQvFittedPolynomial &form, int unknowns,
                           const SPassSettings &settings)
    : n(unknowns), m_settings(settings)
{
    if (!settings.fused || !find_nodes_fused(x, form))
        find_nodes<k_qv_fused_products>(x, form);
}

#ifdef QV_FIT_FUSED_PRODUCTS
bool SNewtonBasis::find_nodes_fused(const QList<double> &x, const SQvFittedPolynomial &form)
{
    if (!fused_products())
        return false;
    find_nodes<true>(x, form);
    return true;
}
#else
bool SNewtonBasis::find_nodes_fused(const QList<double> &, const SQvFittedPolynomial &)
{
    return false;
}
#endif

template <bool Fused>
void SNewtonBasis::find_nodes(const QList<double> &x, const SQvFittedPolynomial &form)
{
    double first = 1.0;
    double second = 1.0;
    form.inverse_scale(&first, &second);
    const int count = x.size();
    // Pass k takes each point's product over j < k - 1 from pass k - 1 and
    // multiplies it by t - node (k - 1) alone: the very products a pass
    // taking them all afresh makes, in the same order, one step a point.
    // Where the room for them cannot be had, each pass takes them afresh.
    std::vector<SScaled> running;
    try {
        running.assign(static_cast<std::size_t>(count), scaled(DD(1.0)));
    } catch (const std::bad_alloc &) {
        running.clear();
        running.shrink_to_fit();
    }
    // Each chunk's largest product and its first point; the first chunk's
    // of the largest is the first point where the product is largest.
    const int chunks = chunks_of(count);
    std::vector<SScaled> best(static_cast<std::size_t>(chunks));
    std::vector<int> at(static_cast<std::size_t>(chunks), -1);
    for (int k = 0; k < n; ++k) {
        for_each_chunk(chunks, m_settings.workers, [&](int c) {
            int begin = 0;
            int end = 0;
            chunk_points(c, count, &begin, &end);
            const std::size_t chunk = static_cast<std::size_t>(c);
#ifdef QV_FIT_FUSED_PRODUCTS
            if constexpr (Fused) {
                largest_in_fused(x, form, first, second, k, running, begin, end, &best[chunk], &at[chunk]);
                return;
            }
#endif
            largest_in<Fused>(x, form, first, second, k, running, begin, end, &best[chunk], &at[chunk]);
        });
        std::size_t found = 0;
        for (std::size_t c = 1; c < best.size(); ++c) {
            if (at[c] >= 0 && larger(best[c], best[found]))
                found = c;
        }
        if (at[found] >= 0)
            nodes[k] = form.t_of(x.at(at[found]), first, second);
        exponent[k] = k == 0 ? 1 : best[found].e;  // basis polynomial 0 is 1
    }
}

template <bool Fused>
void SNewtonBasis::largest_in(const QList<double> &x, const SQvFittedPolynomial &form, double first, double second,
                              int k, std::vector<SScaled> &running, int begin, int end, SScaled *best, int *at) const
{
    SScaled most;
    int most_at = -1;
    for (int i = begin; i < end; ++i) {
        const DD t = form.t_of(x.at(i), first, second);
        SScaled product;
        if (k == 0) {
            product = scaled(t);
        } else if (running.empty()) {
            product = scaled(DD(1.0));
            for (int j = 0; j < k; ++j)
                product = times<Fused>(product, t - nodes[j]);
        } else {
            SScaled &kept = running[static_cast<std::size_t>(i)];
            product = times<Fused>(kept, t - nodes[k - 1]);
            kept = product;
        }
        if (i == begin || larger(product, most)) {
            most = product;
            most_at = i;
        }
    }
    *best = most;
    *at = most_at;
}

#ifdef QV_FIT_FUSED_PRODUCTS
void SNewtonBasis::largest_in_fused(const QList<double> &x, const SQvFittedPolynomial &form, double first,
                                    double second, int k, std::vector<SScaled> &running, int begin, int end,
                                    SScaled *best, int *at) const
{
    largest_in<true>(x, form, first, second, k, running, begin, end, best, at);
}
#endif

bool SNewtonBasis::powers(const DD *coefficients, DD *power) const
{
    DD unscaled[k_max];
    for (int k = 0; k < n; ++k) {
        if (coefficients[k].hi == 0.0)
            continue;
        if (std::ilogb(coefficients[k].hi) - exponent[k] > 100)
            return false;
        unscaled[k] = times_power_of_two(coefficients[k], -exponent[k]);
    }
    // From the highest basis polynomial down: p <- p (t - node k) + c_k.
    for (int k = 0; k < n; ++k)
        power[k] = DD();
    power[0] = unscaled[n - 1];
    for (int k = n - 2; k >= 0; --k) {
        const int degree = n - 2 - k;  // of p so far
        power[degree + 1] = power[degree];
        for (int j = degree; j >= 1; --j)
            power[j] = power[j - 1] - nodes[k] * power[j];
        power[0] = unscaled[k] - nodes[k] * power[0];
    }
    return true;
}

// first in the even lanes, second in the odd ones.
template <typename LanesType>
[[gnu::always_inline]] inline LanesType in_twos(const DD &first, const DD &second)
{
    DD lanes[LanesType::k_width];
    for (int g = 0; g < LanesType::k_width / 2; ++g) {
        lanes[2 * g] = first;
        lanes[2 * g + 1] = second;
    }
    return LanesType::of(lanes);
}

// The values of two polynomials of one form, a in lanes 2 g and b in
// lanes 2 g + 1 at t[g], as scaled_value() gives each, side by side.
template <typename LanesType>
[[gnu::always_inline]] inline LanesType scaled_values(const SQvFittedPolynomial &a, const SQvFittedPolynomial &b,
                                                      const DD *t)
{
    constexpr int groups = LanesType::k_width / 2;
    const int n = std::max(0, std::min(a.terms, SQvFittedPolynomial::k_max_terms));
    LanesType sum;
    if (n == 0 || b.terms != a.terms) {
        for (int g = 0; g < groups; ++g) {
            sum.set_lane(2 * g, a.scaled_value(t[g]));
            sum.set_lane(2 * g + 1, b.scaled_value(t[g]));
        }
        return sum;
    }
    DD ts[2 * groups];
    for (int g = 0; g < groups; ++g) {
        ts[2 * g] = t[g];
        ts[2 * g + 1] = t[g];
    }
    const LanesType at = LanesType::of(ts);
    sum = in_twos<LanesType>(a.basis[n - 1], b.basis[n - 1]);
    for (int k = n - 2; k >= 0; --k)
        sum = sum * at + in_twos<LanesType>(a.basis[k], b.basis[k]);
    return sum;
}

// Whether every coefficient of p is +0: its value is then (+0, +0) at
// every finite t, as scaled_value() and scaled_values() give it.
bool is_positive_zero(const SQvFittedPolynomial &p)
{
    const int n = std::max(0, std::min(p.terms, SQvFittedPolynomial::k_max_terms));
    for (int k = 0; k < n; ++k) {
        if (p.basis[k].hi != 0.0 || p.basis[k].lo != 0.0 || std::signbit(p.basis[k].hi) ||
            std::signbit(p.basis[k].lo))
            return false;
    }
    return true;
}

// How many chunks of `points` a thread rotates side by side: the most the
// processor allows and `most` says (0: two; four in vectors of eight
// doubles ran no faster on one thread than two, and on two threads at once
// slower, on the processors measured), as long as each of `threads` has as
// many chunks as that to do.
int lock_step_chunks(int points, int threads, int most)
{
    int side = widest_lock_step();
    while (side > (most > 0 ? most : 2))
        side /= 2;
    while (side > 1 && chunks_of(points) < side * threads)
        side /= 2;
    return side;
}

// Runs task(first, side) over the chunks of `points` on `workers`: `side`
// full chunks from `first` side by side (the chunks in groups of `side`
// from the first), and the chunks left over one by one (side 1).
template <typename Task>
void for_each_chunk_group(int points, int side, CChunkWorkers *workers, Task task)
{
    const int chunks = chunks_of(points);
    const int groups = side > 1 && chunks > 1 ? points / k_chunk_points / side : 0;
    const int single = chunks - groups * side;
    for_each_chunk(groups + single, workers, [&](int k) {
        if (k < groups)
            task(k * side, side);
        else
            task(groups * side + (k - groups), 1);
    });
}

// The least squares of residuals at the points in their Newton basis,
// found by rotating the rows [basis at t, residual] into a factor as
// solve_rows() does. A rotation is fixed by the basis alone: the
// rotations of the first pass are kept (where they take no more than
// k_kept_rotations bytes), and each later residual takes one pass that
// applies them to it, to the very factor entries a pass of its own rows
// would make, at a fraction of its time (no square roots or divisions).
// The least squares of the values themselves (the residual of 0), which
// the factorisation may need, is taken in the first pass, and kept; where
// the rotations are kept, that pass also solves the least squares of the
// values in the powers of t (solve_rows(), in the other lane). Kept up to
// 32 MiB (about 170,000 points at degree 5): far larger sets ran slower
// with them kept (memory traffic) and needed hundreds of MiB more.
constexpr double k_kept_rotations = 0x1p25;

// Room for the kept rotations' c and s (up to 32 MiB), written once by the
// first pass and read by each later one. Where it takes more than a large
// page (2 MiB), it is taken in large pages where the system gives them: in
// pages of 4 KiB, the first writes to the fresh memory of a set of 100,000
// points fault some 4,700 times, a sixth of the time of refusing it where
// the memory was not used before (the first large fit of a run).
struct SFreeTurns
{
    void operator()(double *turns) const { std::free(turns); }
};
std::unique_ptr<double[], SFreeTurns> allocate_turns(std::size_t count)
{
    const std::size_t bytes = count * sizeof(double);
    void *room = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t k_large_page = std::size_t(1) << 21;
    if (bytes >= k_large_page) {
        const std::size_t pages = (bytes + k_large_page - 1) / k_large_page;
        if (posix_memalign(&room, k_large_page, pages * k_large_page) != 0)
            throw std::bad_alloc();
        madvise(room, pages * k_large_page, MADV_HUGEPAGE);  // a hint: where refused, small pages serve
    }
#endif
    if (room == nullptr)
        room = std::malloc(bytes);
    if (room == nullptr)
        throw std::bad_alloc();
    return std::unique_ptr<double[], SFreeTurns>(static_cast<double *>(room));
}

class CNewtonResiduals
{
public:
    CNewtonResiduals(const QList<double> &x, const QList<double> &y, const SYScale &y_scale,
                     const SQvFittedPolynomial &form, int unknowns, const SPassSettings &settings)
        : newton(x, form, unknowns, settings), m_x(x), m_y(y), m_y_scale(y_scale), m_form(form), m_n(unknowns),
          m_settings(settings)
    {
        form.inverse_scale(&m_first, &m_second);
    }

    // The least squares of the values in the powers of t, as solve_rows()
    // gives it, and where the rotations can be kept, that of the values in
    // the basis (zero: a polynomial of coefficients 0 in the fit's form)
    // in the same pass.
    void solve_powers(const SQvFittedPolynomial &zero, DD *solution)
    {
        const int points = m_x.size();
        ++factorising_passes;
        if (!k_in_lanes || !keep_rotations()) {
            solve_rows(
                points, m_n, m_settings.workers,
                [&](int i, DD *row) { powers_row(m_form.t_of(m_x.at(i), m_first, m_second), i, row); }, solution);
            return;
        }
        Factor lane[2];
        rotate_in_lanes(zero, lane);
        m_kept = true;
        keep_columns(lane[1]);
        solve_factor(lane[0], m_n, m_n, solution);
        DD values[k_max];
        solve_factor(lane[1], m_n, m_n, values);
        keep_values(values);
    }
    // The least squares of the residual of p (its coefficients in the
    // basis) and its size at the points.
    double fit(const SQvFittedPolynomial &p, DD *coefficients)
    {
        const SQvFittedPolynomial *one[] = {&p};
        DD found[1][k_max];
        double miss[1] = {};
        fit(one, 1, found, miss);
        std::copy(found[0], found[0] + m_n, coefficients);
        return miss[0];
    }
    // Whether the rotations are kept: a further residual takes a pass
    // without them.
    bool kept() const { return m_kept; }
    // The same for p and, in the same pass where none was made before,
    // for the values themselves (zero: p with its coefficients 0).
    double fit_with_values(const SQvFittedPolynomial &p, const SQvFittedPolynomial &zero, DD *coefficients)
    {
        if (m_values_known)
            return fit(p, coefficients);
        const SQvFittedPolynomial *both[] = {&p, &zero};
        DD found[2][k_max];
        double miss[2] = {};
        fit(both, 2, found, miss);
        std::copy(found[0], found[0] + m_n, coefficients);
        keep_values(found[1]);
        return miss[0];
    }
    // The least squares of the values themselves.
    void values_fit(const SQvFittedPolynomial &zero, DD *coefficients)
    {
        if (!m_values_known) {
            DD found[k_max];
            fit(zero, found);
            keep_values(found);
        }
        std::copy(m_values, m_values + m_n, coefficients);
    }
    // The size at the points of the residual of the least squares of the
    // values as solve_by_rotations() makes it, once found.
    bool values_miss_known = false;
    double values_miss = 0.0;
    // Passes over the points that rotated their rows into a factor.
    int factorising_passes = 0;

    const SNewtonBasis newton;

private:
    // p.scaled_value(t[g]) in value[g] for each two lanes of a pass on
    // values of type LanesType: where they are not SQvDoubleDouble's own
    // (a fused pass), the same in the lanes.
    template <typename LanesType>
    [[gnu::always_inline]] static void values_at(const SQvFittedPolynomial &p, const DD *t, DD *value)
    {
        constexpr int groups = LanesType::k_width / 2;
        if constexpr (std::is_void_v<typename LanesType::ProductsType>) {
            for (int g = 0; g < groups; ++g)
                value[g] = p.scaled_value(t[g]);
        } else {
            const LanesType both = scaled_values<LanesType>(p, p, t);
            for (int g = 0; g < groups; ++g)
                value[g] = both.lane(2 * g);
        }
    }
    // p.scaled_value(t[g]) in value[g] for each lane of a pass on values
    // of type LanesType, as values_at() gives them.
    template <typename LanesType>
    [[gnu::always_inline]] static void values_of_lanes(const SQvFittedPolynomial &p, const DD *t, DD *value)
    {
        constexpr int width = LanesType::k_width;
        const int n = std::max(0, std::min(p.terms, SQvFittedPolynomial::k_max_terms));
        if constexpr (std::is_void_v<typename LanesType::ProductsType>) {
            for (int g = 0; g < width; ++g)
                value[g] = p.scaled_value(t[g]);
        } else {
            if (n == 0) {
                for (int g = 0; g < width; ++g)
                    value[g] = DD();
                return;
            }
            const LanesType at = LanesType::of(t);
            LanesType sum(p.basis[n - 1]);
            for (int k = n - 2; k >= 0; --k)
                sum = sum * at + LanesType(p.basis[k]);
            for (int g = 0; g < width; ++g)
                value[g] = sum.lane(g);
        }
    }
    // Row i of the powers of t and the value, at t.
    [[gnu::always_inline]] void powers_row(const DD &t, int i, DD *row) const
    {
        row[0] = DD(1.0);
        for (int k = 1; k < m_n; ++k)
            row[k] = row[k - 1] * t;
        row[m_n] = DD(m_y_scale(m_y.at(i)));
    }
    // Whether the passes take the fused multiply-add.
    bool fused() const
    {
#ifdef QV_FIT_FUSED_PRODUCTS
        return m_settings.fused && fused_products();
#else
        return false;
#endif
    }
    // The first points of chunks first .. first + groups - 1 in begin[g]
    // (largest[g] 0); returns how many points each has (the last's).
    int side_by_side(int first, int groups, int *begin, double *largest) const
    {
        int end = 0;
        for (int g = 0; g < groups; ++g) {
            chunk_points(first + g, m_x.size(), &begin[g], &end);
            largest[g] = 0.0;
        }
        return end - begin[groups - 1];
    }
    // Chunks first .. first + W / 2 - 1 (W lanes of LanesType; of the
    // same number of points) of the pass of solve_powers() that keeps the
    // rotations, side by side: the rows of the powers of t (lane 2 g) and
    // of the basis (lane 2 g + 1) of chunk first + g rotated into its
    // factors `parts`, the steps kept; largest[g] is the largest entry it
    // started from.
    template <typename LanesType>
    [[gnu::always_inline]] void rotate_chunks_in_lanes(const SQvFittedPolynomial &zero, int first, SChunkFactor *parts,
                                                       double *largest)
    {
        constexpr int groups = LanesType::k_width / 2;
        int begin[groups];
        const int length = side_by_side(first, groups, begin, largest);
        FactorLanesOf<LanesType> factor;
        // A polynomial whose coefficients are all +0 is +0 at every t.
        const bool zero_is_zero = is_positive_zero(zero);
        // The powers of t in lanes of the products powers_row() takes (of
        // its double-double), t[g] in lanes 2 g and 2 g + 1.
        using PowerLanes = SQvDoubleDoubleLanesOf<LanesType::k_width>;
        for (int i = 0; i < length; ++i) {
            DD t[groups];
            DD ts[2 * groups];
            EStep *steps[groups];
            double *turns[groups];
            for (int g = 0; g < groups; ++g) {
                const std::size_t at = static_cast<std::size_t>(begin[g] + i);
                t[g] = m_form.t_of(m_x.at(begin[g] + i), m_first, m_second);
                ts[2 * g] = t[g];
                ts[2 * g + 1] = t[g];
                steps[g] = &m_steps[m_n * at];
                turns[g] = &m_turns[4 * m_n * at];
            }
            DD zero_values[groups];
            if (!zero_is_zero)
                values_at<LanesType>(zero, t, zero_values);
            // Lanes 2 g the powers of t[g], lanes 2 g + 1 its basis row.
            double high[k_max + 1][2 * groups];
            double low[k_max + 1][2 * groups];
            {
                const PowerLanes at = PowerLanes::of(ts);
                PowerLanes power(DD(1.0));
                for (int k = 0; k < m_n; ++k) {
                    if (k > 0)
                        power = power * at;
                    std::memcpy(high[k], &power.hi, sizeof high[k]);
                    std::memcpy(low[k], &power.lo, sizeof low[k]);
                }
            }
            bool in_lanes = false;
            if constexpr (groups > 1) {
                // The products of values<Fused>(), in vectors of `groups`.
#ifdef QV_FIT_FUSED_PRODUCTS
                using Products = std::conditional_t<std::is_void_v<typename LanesType::ProductsType>, void,
                                                    SFusedProducts<groups>>;
#else
                using Products = void;
#endif
                using BasisLanes = SQvDoubleDoubleLanesOf<groups, Products>;
                static_assert(BasisLanes::k_fused == LanesType::k_fused, "the products of values()");
                in_lanes = newton.values_in_lanes<BasisLanes>(t, high, low, 1);
            }
            for (int g = 0; g < groups; ++g) {
                if (!in_lanes) {
                    DD basis[k_factor_width];
                    newton.values<LanesType::k_fused>(t[g], basis);
                    for (int k = 0; k < m_n; ++k) {
                        high[k][2 * g + 1] = basis[k].hi;
                        low[k][2 * g + 1] = basis[k].lo;
                    }
                }
                const DD value(m_y_scale(m_y.at(begin[g] + i)));
                const DD residual = value - zero_values[g];
                high[m_n][2 * g] = value.hi;
                low[m_n][2 * g] = value.lo;
                high[m_n][2 * g + 1] = residual.hi;
                low[m_n][2 * g + 1] = residual.lo;
                for (int k = 0; k <= m_n; ++k)
                    largest[g] = std::max(largest[g], std::max(std::fabs(high[k][2 * g]), std::fabs(high[k][2 * g + 1])));
            }
            LanesType row[k_max + 1];
            for (int k = 0; k <= m_n; ++k) {
                std::memcpy(&row[k].hi, high[k], sizeof high[k]);
                std::memcpy(&row[k].lo, low[k], sizeof low[k]);
            }
            rotate_row_lanes(factor, row, m_n, steps, turns);
        }
        for (int g = 0; g < groups; ++g) {
            for (int j = 0; j < m_n; ++j) {
                for (int k = 0; k <= m_n; ++k) {
                    parts[first + g].lane[0][j][k] = factor[j][k].lane(2 * g);
                    parts[first + g].lane[1][j][k] = factor[j][k].lane(2 * g + 1);
                }
            }
        }
    }
    // The kept rotations of chunks first .. first + W / Per - 1 (W lanes
    // of LanesType, Per of them a chunk) applied to the residuals of one or
    // two polynomials (two lanes a chunk: of one in both lanes of a chunk;
    // one lane a chunk: of one), side by side: their entries of chunk
    // first + g's factor, parts[first + g][j] in row j (in both lanes of
    // the pair where one lane a chunk); largest[g] is its largest residual.
    template <typename LanesType, int Per, typename Parts>
    [[gnu::always_inline]] void apply_chunks_in_lanes(const SQvFittedPolynomial *const *polynomials, int count,
                                                      int first, Parts &parts, double *largest)
    {
        static_assert(Per == 1 || Per == 2, "one or two lanes a chunk");
        constexpr int groups = LanesType::k_width / Per;
        int begin[groups];
        const int length = side_by_side(first, groups, begin, largest);
        LanesType found[k_max];
        for (int i = 0; i < length; ++i) {
            DD t[groups];
            DD v[groups];
            const EStep *steps[groups];
            const double *turns[groups];
            for (int g = 0; g < groups; ++g) {
                const std::size_t at = static_cast<std::size_t>(begin[g] + i);
                t[g] = m_form.t_of(m_x.at(begin[g] + i), m_first, m_second);
                v[g] = DD(m_y_scale(m_y.at(begin[g] + i)));
                steps[g] = &m_steps[m_n * at];
                turns[g] = &m_turns[4 * m_n * at];
            }
            LanesType b;
            DD lanes[Per * groups];
            if constexpr (Per == 1) {
                DD value[groups];
                values_of_lanes<LanesType>(*polynomials[0], t, value);
                for (int g = 0; g < groups; ++g)
                    lanes[g] = v[g] - value[g];
                b = LanesType::of(lanes);
                for (int g = 0; g < groups; ++g)
                    largest[g] = std::max(largest[g], std::fabs(b.hi[g]));
                apply_steps<Per>(m_n, b, steps, turns, [&](int j) -> LanesType & { return found[j]; });
                continue;
            } else if (count == 2) {
                for (int g = 0; g < groups; ++g) {
                    lanes[2 * g] = v[g];
                    lanes[2 * g + 1] = v[g];
                }
                b = LanesType::of(lanes) - scaled_values<LanesType>(*polynomials[0], *polynomials[1], t);
            } else {
                DD value[groups];
                values_at<LanesType>(*polynomials[0], t, value);
                for (int g = 0; g < groups; ++g) {
                    lanes[2 * g] = v[g] - value[g];
                    lanes[2 * g + 1] = lanes[2 * g];
                }
                b = LanesType::of(lanes);
            }
            for (int g = 0; g < groups; ++g)
                largest[g] = std::max(largest[g], std::max(std::fabs(b.hi[2 * g]), std::fabs(b.hi[2 * g + 1])));
            apply_steps(m_n, b, steps, turns, [&](int j) -> LanesType & { return found[j]; });
        }
        for (int g = 0; g < groups; ++g) {
            for (int j = 0; j < m_n; ++j)
                parts[static_cast<std::size_t>(first + g)][static_cast<std::size_t>(j)] =
                    Pair(found[j].lane(Per * g), found[j].lane(Per * g + Per - 1));
        }
    }
    // One of the two passes in the lanes of LanesType: the rotations
    // (`parts` the chunks' factors) or their application to `polynomials`.
    template <typename LanesType, int Per, typename Parts>
    [[gnu::always_inline]] void pass_in_lanes(const SQvFittedPolynomial *const *polynomials, int count,
                                              const SQvFittedPolynomial &zero, int first, Parts &parts,
                                              double *largest)
    {
        if constexpr (std::is_same_v<Parts, std::vector<SChunkFactor>>)
            rotate_chunks_in_lanes<LanesType>(zero, first, parts.data(), largest);
        else
            apply_chunks_in_lanes<LanesType, Per>(polynomials, count, first, parts, largest);
    }
    // The chunks of one of the two passes (rotate_chunks_in_lanes(), or
    // apply_chunks_in_lanes() with `polynomials`), W / Per of them side by
    // side, in the lanes of vectors of W doubles, Per lanes a chunk (one
    // only where one polynomial is applied), with the fused multiply-add
    // where `fused`; done[g] false where chunk first + g did not keep
    // within the range where it gives the same bits (its entries are then
    // to be made again).
    template <int Width, int Per, typename Parts>
    [[gnu::always_inline]] void chunks_in_lanes(bool fused, const SQvFittedPolynomial *const *polynomials, int count,
                                                const SQvFittedPolynomial &zero, int first, Parts &parts, bool *done)
    {
        constexpr int groups = Width / Per;
        double largest[groups];
        for (int g = 0; g < groups; ++g)
            done[g] = true;
#ifdef QV_FIT_FUSED_PRODUCTS
        if (fused) {
            using Products = SCheckedFusedProducts<Width>;
            Products::small_factors = typename Products::Mask{};
            pass_in_lanes<FusedLanes<Width>, Per>(polynomials, count, zero, first, parts, largest);
            const typename Products::Mask small = Products::small_factors;
            for (int g = 0; g < groups; ++g)
                done[g] = largest[g] <= k_fused_largest && (small[Per * g] | small[Per * g + Per - 1]) == 0;
            return;
        }
#endif
        (void)fused;
        pass_in_lanes<SQvDoubleDoubleLanesOf<Width>, Per>(polynomials, count, zero, first, parts, largest);
    }
#ifdef QV_FIT_FUSED_PRODUCTS
    // The same with the fused multiply-add (two lanes), or with vectors of
    // four or eight doubles, every call inside built for the processor
    // that has them.
    template <int Per, typename Parts>
    [[gnu::target("fma"), gnu::flatten]] void chunk_fused(const SQvFittedPolynomial *const *polynomials, int count,
                                                          const SQvFittedPolynomial &zero, int first, Parts &parts,
                                                          bool *done)
    {
        chunks_in_lanes<2, Per>(true, polynomials, count, zero, first, parts, done);
    }
    template <int Per, typename Parts>
    [[gnu::target("avx2,fma"), gnu::flatten]] void two_chunks(bool fused, const SQvFittedPolynomial *const *polynomials,
                                                              int count, const SQvFittedPolynomial &zero, int first,
                                                              Parts &parts, bool *done)
    {
        chunks_in_lanes<4, Per>(fused, polynomials, count, zero, first, parts, done);
    }
    template <int Per, typename Parts>
    [[gnu::target("avx512f,fma"), gnu::flatten]] void
    four_chunks(bool fused, const SQvFittedPolynomial *const *polynomials, int count, const SQvFittedPolynomial &zero,
                int first, Parts &parts, bool *done)
    {
        chunks_in_lanes<8, Per>(fused, polynomials, count, zero, first, parts, done);
    }
#endif
    // Chunks first .. first + side - 1 of one of the two passes, side by
    // side (fused where `fused`), two lanes a chunk, or where one
    // polynomial is applied to more than one chunk, one lane a chunk
    // (`single`); a chunk that a fused pass did not do is done again in
    // halves.
    template <typename Parts>
    void chunk_group(bool fused, const SQvFittedPolynomial *const *polynomials, int count,
                     const SQvFittedPolynomial &zero, int first, int side, Parts &parts, bool single = false)
    {
        bool done[8] = {false, false, false, false, false, false, false, false};
        // Only a residual's pass takes one lane a chunk: the rotations take
        // two (the powers and the basis).
        constexpr bool rotations = std::is_same_v<Parts, std::vector<SChunkFactor>>;
        if (!rotations && single && side > 1) {
            if constexpr (!rotations) {
#ifdef QV_FIT_FUSED_PRODUCTS
                if (side == 8)
                    four_chunks<1>(fused, polynomials, count, zero, first, parts, done);
                else if (side == 4)
                    two_chunks<1>(fused, polynomials, count, zero, first, parts, done);
                else if (fused)
                    chunk_fused<1>(polynomials, count, zero, first, parts, done);
                else
                    chunks_in_lanes<2, 1>(false, polynomials, count, zero, first, parts, done);
#else
                chunks_in_lanes<2, 1>(false, polynomials, count, zero, first, parts, done);
#endif
            }
        }
#ifdef QV_FIT_FUSED_PRODUCTS
        else if (side == 4)
            four_chunks<2>(fused, polynomials, count, zero, first, parts, done);
        else if (side == 2)
            two_chunks<2>(fused, polynomials, count, zero, first, parts, done);
        else if (fused)
            chunk_fused<2>(polynomials, count, zero, first, parts, done);
#endif
        for (int g = 0; g < side; ++g) {
            if (done[g])
                continue;
            if constexpr (std::is_same_v<Parts, std::vector<SChunkFactor>>) {
                if (fused) {
                    int begin = 0;
                    int end = 0;
                    chunk_points(first + g, m_x.size(), &begin, &end);
                    std::fill(m_steps.begin() + m_n * static_cast<std::ptrdiff_t>(begin),
                              m_steps.begin() + m_n * static_cast<std::ptrdiff_t>(end), EStep::none);
                }
            }
            chunks_in_lanes<2, 2>(false, polynomials, count, zero, first + g, parts, &done[g]);
        }
    }
    // The pass of solve_powers() that keeps the rotations, chunk by chunk
    // (fused where it may be, and side by side where the processor
    // allows), the chunks' factors merged into `lane`.
    void rotate_in_lanes(const SQvFittedPolynomial &zero, Factor lane[2])
    {
        const bool fused_pass = fused();
        const int points = m_x.size();
        std::vector<SChunkFactor> parts(static_cast<std::size_t>(chunks_of(points)));
        for_each_chunk_group(points, side(), m_settings.workers, [&](int first, int side) {
            chunk_group(fused_pass, nullptr, 0, zero, first, side, parts);
        });
        merge_factors(parts, 0, m_n, m_n, lane[0], nullptr, nullptr);
        merge_factors(parts, 1, m_n, m_n, lane[1], m_merge_steps.data(), m_merge_turns.data());
    }
    // The kept rotations applied to the residuals of one or two
    // polynomials (of one in both lanes), side by side, chunk by chunk
    // (fused where it may be, and chunks side by side where the processor
    // allows), and the kept merges to the chunks' entries: their entries
    // of the factor, entries[j][m] of polynomial m in row j.
    void apply_in_lanes(const SQvFittedPolynomial *const *polynomials, int count, DD entries[k_max][2])
    {
        // The values of the polynomials are sums of their terms: within
        // the range where their products are exact.
        bool fused_pass = fused();
        for (int m = 0; m < count && fused_pass; ++m) {
            const int terms = std::max(0, std::min(polynomials[m]->terms, SQvFittedPolynomial::k_max_terms));
            for (int k = 0; k < terms; ++k) {
                if (!(std::fabs(polynomials[m]->basis[k].hi) <= k_fused_largest))
                    fused_pass = false;
            }
        }
        const int points = m_x.size();
        std::vector<std::array<Pair, k_max>> parts(static_cast<std::size_t>(chunks_of(points)));
        // One polynomial takes one lane a chunk: twice the chunks side by
        // side, where there are as many.
        const bool single = count == 1 && side_alone() > 1;
        for_each_chunk_group(points, single ? side_alone() : side(), m_settings.workers, [&](int first, int side) {
            chunk_group(fused_pass, polynomials, count, *polynomials[0], first, side, parts, single);
        });
        Pair found[k_max];
        apply_merges<Pair>(parts, [&](std::size_t c, int j) { return parts[c][static_cast<std::size_t>(j)]; },
                           [&](int j) -> Pair & { return found[j]; });
        for (int j = 0; j < m_n; ++j) {
            entries[j][0] = found[j].lane(0);
            entries[j][1] = found[j].lane(1);
        }
    }
    // How many chunks a thread rotates side by side.
    int side() const
    {
        const int threads = m_settings.workers != nullptr ? m_settings.workers->threads() : 1;
        return lock_step_chunks(m_x.size(), threads, m_settings.side);
    }
    // How many chunks a thread applies the rotations of to one residual
    // side by side, a lane each: twice side() (in the same vectors), as
    // long as each thread has as many chunks to do.
    int side_alone() const
    {
        const int threads = m_settings.workers != nullptr ? m_settings.workers->threads() : 1;
        int alone = 2 * lock_step_chunks(m_x.size(), threads, m_settings.side);
        while (alone > 2 && chunks_of(m_x.size()) < alone * threads)
            alone /= 2;
        return chunks_of(m_x.size()) >= alone ? alone : 1;
    }
    // The kept merges applied, chunk by chunk, to a b's entries of the
    // chunks' factors (chunk_entry(c, j) of chunk c's row j): its entries
    // of the factor, entry(j) of row j.
    template <typename Value, typename Parts, typename ChunkEntry, typename Entry>
    void apply_merges(const Parts &parts, ChunkEntry chunk_entry, Entry entry) const
    {
        const std::size_t per_chunk = static_cast<std::size_t>(m_n) * m_n;
        for (std::size_t c = 0; c < parts.size(); ++c) {
            apply_merge<Value>(
                m_n, [&](int j) { return chunk_entry(c, j); }, &m_merge_steps[c * per_chunk],
                &m_merge_turns[4 * c * per_chunk], entry);
        }
    }
    // Whether the rotations of a pass are kept; makes room for them.
    bool keep_rotations()
    {
        const std::size_t steps = static_cast<std::size_t>(m_x.size()) * m_n;
        if (m_kept || !m_settings.keep ||
            static_cast<double>(steps) * (sizeof(EStep) + 4 * sizeof(double)) > k_kept_rotations)
            return false;
        // Where the room cannot be had (an address-space limit, a full
        // memory), the passes go one by one as for larger sets.
        const std::size_t merge_steps = static_cast<std::size_t>(chunks_of(m_x.size())) * m_n * m_n;
        try {
            m_steps.assign(steps, EStep::none);
            m_turns = allocate_turns(4 * steps);  // written where a step rotates
            m_merge_steps.assign(merge_steps, EStep::none);
            m_merge_turns.assign(4 * merge_steps, 0.0);
        } catch (const std::bad_alloc &) {
            m_steps.clear();
            m_steps.shrink_to_fit();
            m_turns.reset();
            m_merge_steps.clear();
            m_merge_steps.shrink_to_fit();
            m_merge_turns.clear();
            m_merge_turns.shrink_to_fit();
            return false;
        }
        return true;
    }
    void keep_columns(const Factor factor)
    {
        for (int j = 0; j < m_n; ++j)
            std::copy(factor[j], factor[j] + m_n, m_columns[j]);
    }
    void keep_values(const DD *coefficients)
    {
        std::copy(coefficients, coefficients + m_n, m_values);
        m_values_known = true;
    }
    void fit(const SQvFittedPolynomial *const *polynomials, int count, DD (*coefficients)[k_max], double *miss)
    {
        const int points = m_x.size();
        Factor factor;
        if (m_kept) {
            // The columns' part of the factor, which the rotations kept
            // made; the residuals' entries are made below.
            for (int j = 0; j < m_n; ++j)
                std::copy(m_columns[j], m_columns[j] + m_n, factor[j]);
        }
        if (m_kept && count <= 2 && (count == 2 || fused() || side_alone() > 1)) {
            // Both residuals side by side, in the lanes of a pair, or one
            // residual of chunks side by side, a lane each (of one chunk
            // in both lanes of a pair where the chunks are too few, and
            // fused).
            DD applied[k_max][2];
            apply_in_lanes(polynomials, count, applied);
            for (int j = 0; j < m_n; ++j) {
                for (int m = 0; m < count; ++m)
                    factor[j][m_n + m] = applied[j][m];
            }
        } else if (m_kept) {
            const int chunks = chunks_of(points);
            std::vector<std::array<DD, k_max * 2>> parts(static_cast<std::size_t>(chunks));
            for_each_chunk(chunks, m_settings.workers, [&](int c) {
                int begin = 0;
                int end = 0;
                chunk_points(c, points, &begin, &end);
                DD *part = parts[static_cast<std::size_t>(c)].data();
                for (int i = begin; i < end; ++i) {
                    const DD t = m_form.t_of(m_x.at(i), m_first, m_second);
                    const DD v(m_y_scale(m_y.at(i)));
                    for (int m = 0; m < count; ++m) {
                        apply_steps(m_n, v - polynomials[m]->scaled_value(t),
                                    &m_steps[m_n * static_cast<std::size_t>(i)],
                                    &m_turns[4 * m_n * static_cast<std::size_t>(i)],
                                    [&](int j) -> DD & { return part[2 * j + m]; });
                    }
                }
            });
            for (int m = 0; m < count; ++m) {
                apply_merges<DD>(parts, [&](std::size_t c, int j) { return parts[c][static_cast<std::size_t>(2 * j + m)]; },
                                 [&](int j) -> DD & { return factor[j][m_n + m]; });
            }
        } else {
            ++factorising_passes;
            const bool keep = keep_rotations();
            const std::vector<SChunkFactor> parts =
                factorise_in_chunks(points, m_settings.workers, [&](int, int begin, int end, Factor *chunk) {
                    for (int i = begin; i < end; ++i) {
                        const DD t = m_form.t_of(m_x.at(i), m_first, m_second);
                        DD row[k_factor_width];
                        newton.values(t, row);
                        const DD v(m_y_scale(m_y.at(i)));
                        for (int m = 0; m < count; ++m)
                            row[m_n + m] = v - polynomials[m]->scaled_value(t);
                        rotate_row(chunk[0], row, m_n, m_n + count - 1,
                                   keep ? &m_steps[m_n * static_cast<std::size_t>(i)] : nullptr,
                                   keep ? &m_turns[4 * m_n * static_cast<std::size_t>(i)] : nullptr);
                    }
                });
            merge_factors(parts, 0, m_n, m_n + count - 1, factor, keep ? m_merge_steps.data() : nullptr,
                          keep ? m_merge_turns.data() : nullptr);
            m_kept = keep;
            if (keep)
                keep_columns(factor);
        }
        for (int m = 0; m < count; ++m)
            miss[m] = solve_factor(factor, m_n, m_n + m, coefficients[m]);
    }

    const QList<double> &m_x;
    const QList<double> &m_y;
    const SYScale &m_y_scale;
    const SQvFittedPolynomial m_form;
    const int m_n;
    double m_first = 1.0;
    double m_second = 1.0;
    std::vector<EStep> m_steps;         // of each point's rotation, m_n a point
    std::unique_ptr<double[], SFreeTurns> m_turns;  // their c and s, 4 m_n a point
    // The steps and turns of the chunks' factors' rows merged into the
    // whole one (merge_factors()), m_n m_n and 4 m_n m_n a chunk.
    std::vector<EStep> m_merge_steps;
    std::vector<double> m_merge_turns;
    const SPassSettings m_settings;
    bool m_kept = false;
    DD m_columns[k_max][k_max];  // the factor of the basis's columns, where kept
    bool m_values_known = false;
    DD m_values[k_max];
};

// The fit from the points themselves, where the sums of one pass are not
// enough: a solution in the powers of t, checked by the least squares of
// its residuals in the Newton basis. Their projection onto the polynomials
// of the degree is what its values at the points miss the least-squares
// values by (with the rounding of the residuals, that of the values
// themselves). Where the x values bunch, the powers of t cannot carry the
// fit: the solution is then corrected by that least squares, and the
// better of the two taken. A correction is not made where the solution
// misses by no more than 2^-70 of `reference`: it would fit the rounding.
// Where the powers of t are so nearly alike that their solution is lost
// (coefficients of 1e31 for values of 0.07, whose rounding no correction
// undoes), the least squares of the values themselves in the Newton basis
// is taken if it misses less. Its coefficients below 2^-60 of `reference`
// are left out: no basis polynomial is larger than 1 at a point, so they
// move no value by more, and as the rounding of a basis polynomial scaled
// up by 2^300 they would make the fit steep beyond use (a constant
// y = 0.0002 over x = 5e-34 .. 2e77 was refused). False where the best
// does not give the least-squares values to within 2^-32 of `reference`,
// or the correction is far too steep to carry. With `values_only`, that
// least squares of the values is the only one tried. The least squares
// in the Newton basis are found by `residuals`, which keeps what it can
// of them for the next call.
bool solve_by_rotations(SQvFittedPolynomial *fit, double reference, bool values_only, CNewtonResiduals &residuals)
{
    const int n = fit->terms;
    const SNewtonBasis &newton = residuals.newton;
    // The residuals' least squares in the Newton basis, and its size.
    const auto residual_fit = [&](const SQvFittedPolynomial &p, DD *coefficients) {
        return residuals.fit(p, coefficients);
    };
    // The values themselves are the residual of 0; their least squares,
    // its smallest coefficients left out, in the powers of t (fresh),
    // where that does not fail.
    SQvFittedPolynomial zero = *fit;
    for (int k = 0; k < n; ++k)
        zero.basis[k] = DD();
    SQvFittedPolynomial fresh = zero;
    bool fresh_tried = false;
    bool fresh_found = false;
    const auto find_fresh = [&] {
        if (!fresh_tried) {
            DD values[k_max];
            residuals.values_fit(zero, values);
            for (int k = 0; k < n; ++k) {
                if (std::fabs(values[k].hi) <= 0x1p-60 * reference)
                    values[k] = DD();
            }
            fresh_found = newton.powers(values, fresh.basis);
            fresh_tried = true;
        }
        return fresh_found;
    };
    DD correction[k_max];
    double miss = HUGE_VAL;
    if (!values_only) {
        residuals.solve_powers(zero, fit->basis);
        // Where the rotations are kept, the fresh fit is measured only
        // where the solution misses (in a pass of its own: one residual
        // takes half the lanes of two).
        miss = residuals.kept() ? residuals.fit(*fit, correction) : residuals.fit_with_values(*fit, zero, correction);
    }
    DD shift[k_max];
    if (!values_only && !(miss <= 0x1p-70 * reference) && newton.powers(correction, shift)) {
        SQvFittedPolynomial corrected = *fit;
        for (int k = 0; k < n; ++k)
            corrected.basis[k] = corrected.basis[k] + shift[k];
        const double corrected_miss = residual_fit(corrected, correction);
        if (corrected_miss < miss) {
            *fit = corrected;
            miss = corrected_miss;
        }
    }
    if (!(miss <= k_factorised_miss * reference) && find_fresh()) {
        if (!residuals.values_miss_known) {
            residuals.values_miss = residual_fit(fresh, correction);
            residuals.values_miss_known = true;
        }
        const double fresh_miss = residuals.values_miss;
        if (fresh_miss < miss) {
            *fit = fresh;
            miss = fresh_miss;
        }
    }
    return miss <= k_factorised_miss * reference;
}

}  // namespace

CQvPolyfitAlgo::CQvPolyfitAlgo(QObject *parent) : QObject(parent) { }

bool CQvPolyfitAlgo::polyfit(QList<double> x, QList<double> y, double *coefficients, qint8 n, QString &error)
{
    if (x.size() != y.size() || n > k_max_unknowns || !all_finite(x) || !all_finite(y)) {
        error = QStringLiteral("Input data is error.");
        return false;
    }
    double result[k_max_unknowns + 1] = {};

    double low = 0.0;
    double high = 0.0;
    double largest_y = 0.0;
    double least_y = 0.0;
    double most_y = 0.0;
    if (!x.isEmpty()) {
        const auto ends = std::minmax_element(x.cbegin(), x.cend());
        low = *ends.first;
        high = *ends.second;
        const auto y_ends = std::minmax_element(y.cbegin(), y.cend());
        least_y = *y_ends.first;
        most_y = *y_ends.second;
        largest_y = std::max(std::fabs(least_y), std::fabs(most_y));
    }
    // Halves, so that neither the centre nor the span leaves the double
    // range. The scale is the power of two at or above half the span:
    // dividing by it is exact, and so is the expansion into powers of x.
    // Where half the span is below the least double (x one step of 2^-1074
    // apart, whose halves round together), the scale is that step.
    SQvFittedPolynomial fitted;
    fitted.centre = 0.5 * low + 0.5 * high;
    const double half_span =
        high > low ? std::max(0.5 * high - 0.5 * low, std::numeric_limits<double>::denorm_min()) : 0.0;
    if (half_span > 0.0) {
        int exponent = 0;
        const double fraction = std::frexp(half_span, &exponent);
        fitted.scale = std::ldexp(1.0, std::min(fraction == 0.5 ? exponent - 1 : exponent, 1023));
    }
    // y is scaled by a power of two to below 1, so that no sum or product
    // of the fit overflows; the fit's values carry the power back.
    if (largest_y > 0.0)
        std::frexp(largest_y, &fitted.exponent);
    const SYScale y_scale(fitted.exponent);

    // A set with fewer distinct x values than unknowns cannot fix the higher
    // powers: fit only as many unknowns as it determines and leave the rest
    // 0. x values that t does not tell apart (closer together than the
    // range's width times 2^-1074) cannot be fitted apart: such a fit
    // would not meet them.
    const int distinct_x =
        n < 1 ? 0 : count_distinct(x.size(), [&x](int i) { return x.at(i); }, std::equal_to<double>(), n);
    double first = 1.0;
    double second = 1.0;
    fitted.inverse_scale(&first, &second);
    const int unknowns = n < 1 ? 0
                               : count_distinct(
                                     x.size(), [&](int i) { return fitted.t_of(x.at(i), first, second); },
                                     [](const DD &a, const DD &b) { return a == b; }, n);
    bool steep = unknowns < distinct_x;
    fitted.terms = unknowns;
    // The points lie within |t| <= t_reach, which is more than 1/2: the
    // bounds below are taken over that range, so that they do not depend
    // on where the span falls between two powers of two.
    const double t_reach = x.isEmpty() ? 0.0
                                       : std::max(std::fabs(fitted.t_of(low, first, second).hi),
                                                  std::fabs(fitted.t_of(high, first, second).hi));

    // Its values are carried to about 2^-100 of the size the terms reach
    // at the points: a fit so steep that this reaches 2^-30 of the span of
    // the values does not give them.
    const double span = y_scale(most_y) - y_scale(least_y);
    const double reference = span > 0.0 ? span : y_scale(largest_y);
    const auto too_steep = [&](SQvFittedPolynomial *p) {
        const double size = size_over_points(p->basis, unknowns, t_reach);
        p->extended_enough = size <= 16.0 * y_scale(largest_y);
        return !(size <= k_steepest * reference);
    };
    m_by_sums = true;
    m_factorised = false;
    m_factorising_passes = 0;
    bool rotations_held = false;
    bool beyond_holding = false;  // the least squares is too steep for any fit near it
    const SQvFittedPolynomial unsolved = fitted;
    // The Newton basis of the factorisation and what it keeps of its
    // least squares, for the second try below.
    // The threads of its passes, joined as the fit returns.
    std::unique_ptr<CChunkWorkers> workers;
    std::unique_ptr<CNewtonResiduals> residuals;
    const auto factorise = [&] {
        m_factorised = true;
        fitted = unsolved;
        residuals.reset();
        workers = std::make_unique<CChunkWorkers>(
            m_workers > 0 ? m_workers
                          : std::min(k_most_workers, usable_processors()),
            x.size());
        SPassSettings settings;
        settings.workers = workers.get();
        settings.fused = m_fused_products;
        settings.keep = m_rotations_kept;
        settings.side = m_chunks_side_by_side;
        residuals = std::make_unique<CNewtonResiduals>(x, y, y_scale, fitted, unknowns, settings);
        rotations_held = solve_by_rotations(&fitted, reference, false, *residuals);
        steep = !rotations_held || too_steep(&fitted);
    };
    if (unknowns > 0 && !steep) {
        // The fit is to give the least-squares values to about 2^-70 of
        // the largest |y| (extended precision has 2^-64): the sums of one
        // pass do, unless the x values bunch so that their powers are
        // nearly alike; then the sums of a pass in the points' own
        // orthogonal polynomials do, and where they do not either, the
        // points themselves are factorised, unless those sums show the
        // least squares too steep for any fit near it to be held.
        const double tolerance = 0x1p-70 * y_scale(largest_y);
        SMoments moments;
        gather_moments(unknowns, x, y, y_scale, fitted, &moments);
        if (!solve_by_sums(moments, unknowns, static_cast<double>(x.size()), t_reach, tolerance, fitted.basis)) {
            m_by_sums = false;
            const EBasisFit found = solve_by_point_bases(x, y, y_scale, &fitted, t_reach, tolerance, reference);
            beyond_holding = found == EBasisFit::refuse;
            steep = steep || beyond_holding;
            if (found == EBasisFit::factorise)
                factorise();
        }
        if (!m_factorised)
            steep = too_steep(&fitted) || steep;
    }

    // Back into powers of x, exactly (no rounding of the expansion adds to
    // that of the fit). A term that changes no value of the range by as
    // much as 2^-53 of the span of the values (of their size when they are
    // all equal) is rounding residue of the fit: it is 0, in the fit's own
    // powers of t first (far from x = 0 the expansion makes the residue of
    // a term of t^3 a term of x^3 that cancels against the others, and is
    // no double at the ends: a constant over x near 3.5e164 was refused),
    // then in the powers of x (the x and the constant of y = x^2). The
    // formula texts are written to 1e-9 of that span; against the largest
    // value, a term that makes the small span of values near
    // 0.0013158746706 (1e-13) was lost. Coefficients beyond the double
    // range, or a polynomial that is no number at the ends of its own range
    // (values near 1e308), are no fit.
    const long double reach =
        std::max(std::fabs(static_cast<long double>(low)), std::fabs(static_cast<long double>(high)));
    const long double value_span = static_cast<long double>(most_y) - least_y;
    const long double residue = 0x1p-53L * (value_span > 0.0L ? value_span : largest_y);
    QVector<CQvExactDecimal> power;
    const auto expanded = [&](SQvFittedPolynomial *p) {
        double t_power = 1.0;
        for (int k = 0; k < unknowns; ++k) {
            if (std::fabs(p->basis[k].hi) * t_power <= 0x1p-53 * reference)
                p->basis[k] = DD();
            t_power *= t_reach;
        }
        power = p->power_coefficients();
        long double reach_power = 1.0L;
        for (int k = 0; k < unknowns; ++k) {
            if (std::fabs(power[k].to_long_double()) * reach_power <= residue)
                power[k] = CQvExactDecimal();
            reach_power *= reach;
            result[k + 1] = power[k].to_double();
        }
        const bool finite =
            std::all_of(result + 1, result + unknowns + 1, [](double c) { return std::isfinite(c); });
        return finite && value_is_double(result, unknowns, low) && value_is_double(result, unknowns, high);
    };
    bool held = !steep && expanded(&fitted);
    if (!held && !m_by_sums && !m_factorised && !beyond_holding) {
        // The least-squares fit from the point basis cannot be held: the
        // factorisation, with its own ways out, decides as before.
        factorise();
        held = !steep && expanded(&fitted);
    }
    if (!held && rotations_held) {
        // Bunched points can leave the least squares so loosely fixed that
        // the factorisation's solution swings between them, beyond the
        // double range at the ends (a constant over x = 4e-162 .. 5e79 came
        // out with a term of x^4 near 1e-319): the least squares of the
        // values in the Newton basis, its rounding left out, is tried
        // (where the factorisation failed, it has been tried already).
        SQvFittedPolynomial retry = fitted;
        held = solve_by_rotations(&retry, reference, true, *residuals) && !too_steep(&retry) && expanded(&retry);
        if (held)
            fitted = retry;
    }
    m_factorising_passes = residuals ? residuals->factorising_passes : 0;
    if (!held) {
        error = QStringLiteral("Input data is error.");
        return false;
    }

    m_fitted = fitted;
    m_exact_power = power;
    for (int k = 0; k <= n; ++k)
        coefficients[k] = result[k];
    return true;
}

CQvExactDecimal CQvPolyfitAlgo::exact_power_coefficient(int k) const
{
    return (k >= 0 && k < m_exact_power.size()) ? m_exact_power.at(k) : CQvExactDecimal();
}

SQvFittedPolynomial CQvPolyfitAlgo::fitted() const
{
    return m_fitted;
}
