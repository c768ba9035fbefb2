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
    // Halves, so that neither the centre nor the span leaves the double range.
    const double centre = 0.5 * low + 0.5 * high;
    const double half_span = 0.5 * high - 0.5 * low;
    const double scale = half_span > 0.0 ? half_span : 1.0;

    long double basis[k_max_unknowns] = {};
    if (unknowns > 0) {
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
            row[unknowns] = y.at(i);
            add_row(row, unknowns);
        }
        solve(unknowns, basis);
    }

    // Back into powers of x: p(t) = sum b_j t^j with t = (x - c) / s is
    // sum (b_j / s^j) (x - c)^j, shifted by -c (Taylor shift), in extended
    // precision so that the expansion adds little rounding of its own.
    long double power[k_max_unknowns] = {};
    long double scale_power = 1.0L;
    for (int j = 0; j < unknowns; ++j) {
        power[j] = basis[j] / scale_power;
        scale_power *= scale;
    }
    const long double shift = -static_cast<long double>(centre);
    for (int i = 0; i + 1 < unknowns; ++i) {
        for (int j = unknowns - 2; j >= i; --j)
            power[j] += shift * power[j + 1];
    }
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
        if (std::fabs(power[k]) * reach_power <= 0x1p-53L * largest_y)
            power[k] = 0.0L;
        reach_power *= reach;
        result[k + 1] = static_cast<double>(power[k]);
    }

    // Coefficients beyond the double range, or a polynomial that is no
    // number at the ends of its own range (values near 1e308), are no fit.
    const bool finite = std::all_of(result + 1, result + unknowns + 1, [](double c) { return std::isfinite(c); });
    if (!finite || !std::isfinite(power_value(result, unknowns, low))
        || !std::isfinite(power_value(result, unknowns, high))) {
        error = QStringLiteral("Input data is error.");
        return false;
    }

    m_unknowns = unknowns;
    std::copy(std::begin(power), std::end(power), std::begin(m_power));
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

long double CQvPolyfitAlgo::power_coefficient(int k) const
{
    return (k >= 0 && k < m_unknowns) ? m_power[k] : 0.0L;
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
