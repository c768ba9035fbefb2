#include "datafit/polyfit_algo.h"

#include <algorithm>
#include <cmath>

CQvPolyfitAlgo::CQvPolyfitAlgo(QObject *parent)
    : QObject(parent)
{
}

bool CQvPolyfitAlgo::polyfit(QList<double> x, QList<double> y, double *coefficients, qint8 n, QString &error)
{
    if (x.size() != y.size() || n > k_max_unknowns) {
        error = QStringLiteral("Input data is error.");
        return false;
    }
    for (int k = 0; k <= n; ++k) {
        coefficients[k] = 0.0;
    }
    if (n < 1) {
        return true;
    }

    // A set with fewer distinct x values than unknowns cannot fix the higher
    // powers: fit only as many unknowns as it determines and leave the rest 0,
    // rather than dividing by the rounding residue left in a "zero" pivot.
    const int unknowns = count_distinct(x, n);
    if (unknowns < 1) {
        return true;
    }
    build_normal_equations(x, y, x.size(), unknowns, coefficients);
    // A value that is not finite, or power sums beyond the double range
    // (x near 1e52 and degree 5), leave coefficients that are no numbers:
    // that is no fit.
    if (!std::all_of(coefficients + 1, coefficients + n + 1, [](double c) { return std::isfinite(c); })) {
        error = QStringLiteral("Input data is error.");
        return false;
    }
    return true;
}

double CQvPolyfitAlgo::sum_powers(const QList<double> &values, int count, int exponent)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += std::pow(values.at(i), exponent);
    }
    return sum;
}

double CQvPolyfitAlgo::sum_power_products(const QList<double> &x, const QList<double> &y, int count, int exponent)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += std::pow(x.at(i), exponent) * y.at(i);
    }
    return sum;
}

double CQvPolyfitAlgo::sum_values(const QList<double> &values, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += values.at(i);
    }
    return sum;
}

double CQvPolyfitAlgo::sum_products(const QList<double> &a, const QList<double> &b, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += a.at(i) * b.at(i);
    }
    return sum;
}

double CQvPolyfitAlgo::sum_row_products(const double *vector, int first, int last) const
{
    double sum = 0.0;
    for (int t = first; t <= last; ++t) {
        sum += m_matrix[first - 1][t] * vector[t];
    }
    return sum;
}

void CQvPolyfitAlgo::build_normal_equations(const QList<double> &x, const QList<double> &y, int count, int n,
                                            double *coefficients)
{
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= n; ++i) {
            const int exponent = i + k - 2;
            if (exponent == 1) {
                m_matrix[k][i] = sum_values(x, count);
            } else if (exponent == 2) {
                m_matrix[k][i] = sum_products(x, x, count);
            } else {
                m_matrix[k][i] = sum_powers(x, count, exponent);
            }
        }
    }
    for (int k = 1; k <= n; ++k) {
        m_matrix[k][n + 1] = sum_power_products(x, y, count, k - 1);
    }
    m_matrix[1][1] = static_cast<double>(count);
    solve_normal_equations(n, coefficients);
}

void CQvPolyfitAlgo::solve_normal_equations(int n, double *coefficients)
{
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            const double factor = (m_matrix[i][i] == 0.0) ? 0.0 : m_matrix[j][i] / m_matrix[i][i];
            for (int c = i; c <= n + 1; ++c) {
                m_matrix[j][c] -= factor * m_matrix[i][c];
            }
        }
    }
    if (m_matrix[n][n] != 0.0) {
        coefficients[n] = m_matrix[n][n + 1] / m_matrix[n][n];
    }
    for (int r = n - 1; r >= 1; --r) {
        if (m_matrix[r][r] == 0.0) {
            continue;
        }
        coefficients[r] = (m_matrix[r][n + 1] - sum_row_products(coefficients, r + 1, n)) / m_matrix[r][r];
    }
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
