#include "datafit/fit/polyfit_algo.h"

#include <algorithm>
#include <cmath>

namespace {

bool all_finite(const QList<double> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isfinite(v); });
}

// The double polynomial (coefficient k of x^(k - 1), from 1), its zero
// terms left out as the formula text leaves them out.
double power_value(const double *coefficients, int n, double x)
{
    double sum = 0.0;
    double power = 1.0;
    for (int k = 1; k <= n; ++k) {
        if (coefficients[k] != 0.0)
            sum += coefficients[k] * power;
        power *= x;
    }
    return sum;
}

// Error-free transformations in extended precision: a + b and a * b as
// the rounded result and its exact error.
void two_sum(long double a, long double b, long double *sum, long double *error)
{
    *sum = a + b;
    const long double b_part = *sum - a;
    *error = (a - (*sum - b_part)) + (b - b_part);
}

void split(long double a, long double *high, long double *low)
{
    // 64-bit significands: halves of 32 bits.
    const long double c = 4294967297.0L * a;  // 2^32 + 1
    *high = c - (c - a);
    *low = a - *high;
}

void two_product(long double a, long double b, long double *product, long double *error)
{
    *product = a * b;
    long double a_high = 0, a_low = 0, b_high = 0, b_low = 0;
    split(a, &a_high, &a_low);
    split(b, &b_high, &b_low);
    *error = ((a_high * b_high - *product) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

// y - p(t), p with coefficients of t^0 .. t^(n - 1), by compensated Horner
// evaluation: p(t) to about twice the working precision, so that the
// small difference keeps its digits.
long double residual(double y, const long double *basis, int n, long double t)
{
    long double sum = basis[n - 1];
    long double carried = 0.0L;
    for (int k = n - 2; k >= 0; --k) {
        long double product = 0, product_error = 0, sum_error = 0;
        two_product(sum, t, &product, &product_error);
        two_sum(product, basis[k], &sum, &sum_error);
        carried = carried * t + (product_error + sum_error);
    }
    return (static_cast<long double>(y) - sum) - carried;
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

    // A set with fewer distinct x values than unknowns cannot fix the higher
    // powers: fit only as many unknowns as it determines and leave the rest 0.
    const int unknowns = n < 1 ? 0 : count_distinct(x, n);
    double low = 0.0;
    double high = 0.0;
    if (!x.isEmpty()) {
        const auto ends = std::minmax_element(x.cbegin(), x.cend());
        low = *ends.first;
        high = *ends.second;
    }
    // Halves, so that neither the centre nor the span leaves the double
    // range. The scale is the power of two at or above half the span:
    // dividing by it is exact, and so is the expansion into powers of x.
    const double centre = 0.5 * low + 0.5 * high;
    const double half_span = 0.5 * high - 0.5 * low;
    double scale = 1.0;
    if (half_span > 0.0) {
        int exponent = 0;
        const double fraction = std::frexp(half_span, &exponent);
        scale = std::ldexp(1.0, std::min(fraction == 0.5 ? exponent - 1 : exponent, 1023));
    }

    SQvFittedPolynomial fitted;
    fitted.centre = centre;
    fitted.scale = scale;
    fitted.terms = unknowns;
    if (unknowns > 0) {
        // The fit, then one step of refinement: the residuals of the
        // points, computed with twice the working precision, fitted with
        // the same factorisation, correct the coefficients. Data that a
        // polynomial meets exactly then come back to the last digit.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto &row : m_matrix)
                std::fill(std::begin(row), std::end(row), 0.0L);
            long double row[k_max_unknowns + 1];
            for (int i = 0; i < x.size(); ++i) {
                const long double t = (static_cast<long double>(x.at(i)) - centre) / scale;
                long double power = 1.0L;
                for (int k = 0; k < unknowns; ++k) {
                    row[k] = power;
                    power *= t;
                }
                row[unknowns] =
                    pass == 0 ? static_cast<long double>(y.at(i)) : residual(y.at(i), fitted.basis, unknowns, t);
                add_row(row, unknowns);
            }
            if (pass == 0) {
                solve(unknowns, fitted.basis);
            } else {
                long double correction[k_max_unknowns] = {};
                solve(unknowns, correction);
                for (int k = 0; k < unknowns; ++k)
                    fitted.basis[k] += correction[k];
            }
        }
    }

    // Back into powers of x, exactly (no rounding of the expansion adds to
    // that of the fit).
    QVector<CQvExactDecimal> power = fitted.power_coefficients();
    // A term that changes no value of the range by as much as the rounding
    // of the largest value is rounding residue of the fit (the x and the
    // constant of y = x^2 come out near 1e-19): it is 0.
    long double largest_y = 0.0L;
    for (const double v : y)
        largest_y = std::max(largest_y, static_cast<long double>(std::fabs(v)));
    const long double reach =
        std::max(std::fabs(static_cast<long double>(low)), std::fabs(static_cast<long double>(high)));
    long double reach_power = 1.0L;
    for (int k = 0; k < unknowns; ++k) {
        if (std::fabs(power[k].to_long_double()) * reach_power <= 0x1p-53L * largest_y)
            power[k] = CQvExactDecimal();
        reach_power *= reach;
        result[k + 1] = power[k].to_double();
    }

    // Coefficients beyond the double range, or a polynomial that is no
    // number at the ends of its own range (values near 1e308), are no fit.
    const bool finite = std::all_of(result + 1, result + unknowns + 1, [](double c) { return std::isfinite(c); });
    if (!finite || !std::isfinite(power_value(result, unknowns, low))
        || !std::isfinite(power_value(result, unknowns, high))) {
        error = QStringLiteral("Input data is error.");
        return false;
    }

    m_fitted = fitted;
    m_exact_power = power;
    for (int k = 0; k <= n; ++k)
        coefficients[k] = result[k];
    return true;
}

void CQvPolyfitAlgo::add_row(long double *row, int unknowns)
{
    // Row j of the factor lives in m_matrix[j + 1][1..unknowns + 1].
    for (int j = 0; j < unknowns; ++j) {
        const long double b = row[j];
        if (b == 0.0L)
            continue;
        long double *r = &m_matrix[j + 1][1];
        const long double a = r[j];
        if (a == 0.0L) {
            // An empty row of the factor takes the point's row as it is.
            for (int k = j; k <= unknowns; ++k) {
                r[k] = row[k];
                row[k] = 0.0L;
            }
            return;
        }
        // |t| <= 1, so the entries of the t columns stay near the square
        // root of the number of points and their squares cannot overflow.
        const long double h = std::sqrt(a * a + b * b);
        const long double c = a / h;
        const long double s = b / h;
        r[j] = h;
        row[j] = 0.0L;
        for (int k = j + 1; k <= unknowns; ++k) {
            const long double upper = r[k];
            r[k] = c * upper + s * row[k];
            row[k] = c * row[k] - s * upper;
        }
    }
}

void CQvPolyfitAlgo::solve(int unknowns, long double *basis) const
{
    for (int j = unknowns - 1; j >= 0; --j) {
        const long double *r = &m_matrix[j + 1][1];
        if (r[j] == 0.0L) {
            basis[j] = 0.0L;
            continue;
        }
        long double sum = r[unknowns];
        for (int k = j + 1; k < unknowns; ++k)
            sum -= r[k] * basis[k];
        basis[j] = sum / r[j];
    }
}

CQvExactDecimal CQvPolyfitAlgo::exact_power_coefficient(int k) const
{
    return (k >= 0 && k < m_exact_power.size()) ? m_exact_power.at(k) : CQvExactDecimal();
}

SQvFittedPolynomial CQvPolyfitAlgo::fitted() const
{
    return m_fitted;
}

int CQvPolyfitAlgo::count_distinct(const QList<double> &values, int limit)
{
    double seen[k_max_unknowns];
    int found = 0;
    for (const double value : values) {
        bool known = false;
        for (int i = 0; i < found && !known; ++i) {
            known = (seen[i] == value);
        }
        if (!known) {
            seen[found++] = value;
            if (found == limit) {
                break;
            }
        }
    }
    return found;
}
