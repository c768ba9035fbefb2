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

void CQvPolyfitAlgo::power_sums(const QList<double> &x, const QList<double> &y, int count, int n, double *sums,
                               double *products)
{
    // The normal equations of a degree-5 fit are ill-conditioned: a sum off
    // by its rounding over many points moves the coefficients in their sixth
    // digit. Each sum therefore carries the rounding error of every addition
    // (Knuth's two-sum) and adds it back at the end.
    const int top = 2 * n - 2;
    double carry_sums[2 * k_max_unknowns - 1];
    double carry_products[k_max_unknowns];
    for (int e = 0; e <= top; ++e) {
        sums[e] = 0.0;
        carry_sums[e] = 0.0;
    }
    for (int k = 0; k < n; ++k) {
        products[k] = 0.0;
        carry_products[k] = 0.0;
    }
    const auto add = [](double &sum, double &carry, double value) {
        const double total = sum + value;
        const double part = total - sum;
        carry += (sum - (total - part)) + (value - part);
        sum = total;
    };
    for (int i = 0; i < count; ++i) {
        const double xi = x.at(i);
        const double yi = y.at(i);
        double power = 1.0;
        int e = 0;
        for (; e < n; ++e) {
            add(sums[e], carry_sums[e], power);
            add(products[e], carry_products[e], power * yi);
            power *= xi;
        }
        for (; e <= top; ++e) {
            add(sums[e], carry_sums[e], power);
            power *= xi;
        }
    }
    for (int e = 0; e <= top; ++e)
        sums[e] += carry_sums[e];
    for (int k = 0; k < n; ++k)
        products[k] += carry_products[k];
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
    double sums[2 * k_max_unknowns - 1];
    double products[k_max_unknowns];
    power_sums(x, y, count, n, sums, products);
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= n; ++i) {
            m_matrix[k][i] = sums[i + k - 2];
        }
        m_matrix[k][n + 1] = products[k - 1];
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
