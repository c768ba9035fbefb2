#ifndef QV_DATAFIT_FIT_POLYFIT_ALGO_H
#define QV_DATAFIT_FIT_POLYFIT_ALGO_H

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include "datafit/fit/exact_decimal.h"
#include "datafit/fit/fitted_polynomial.h"

// Least-squares polynomial fit. The x values are first centred and scaled
// onto [-1, 1] (t = (x - centre) / scale, the scale a power of two), the
// least-squares problem in the powers of t is solved by an orthogonal
// factorisation (Givens rotations, one point at a time, so no matrix of all
// points is held), in extended precision (long double), and refined once
// with residuals computed to twice that precision. Solving the normal
// equations instead would square the condition of the problem and lose half
// the digits on data far from x = 0. The polynomial in t is the fit
// (fitted()); its expansion into powers of x is exact (exact decimals), as
// far from x = 0 its terms are large and cancel.
//
// Coefficients are counted from 1 as the callers use them: coefficient k
// belongs to x^(k - 1).
class CQvPolyfitAlgo : public QObject
{
    Q_OBJECT

public:
    // Largest number of unknowns the fit takes (degree 5).
    static constexpr int k_max_unknowns = 6;

    explicit CQvPolyfitAlgo(QObject *parent = nullptr);

    // Fits n unknowns (degree + 1) to the points (x[i], y[i]). Entries 0..n
    // of `coefficients` are overwritten; the buffer must hold n + 1 values.
    // Returns false with "Input data is error." when the lists differ in
    // length (or n exceeds k_max_unknowns), when a value is not finite, or
    // when the fitted polynomial is no number at the ends of its range;
    // the buffer is then left as it was. An empty or underdetermined set
    // of points still succeeds: a set with fewer distinct x values than
    // unknowns fixes only as many, the higher powers stay 0.
    bool polyfit(QList<double> x, QList<double> y, double *coefficients, qint8 n, QString &error);

    // The last successful fit: coefficient of x^k (k from 0) exactly, as
    // the fit's centred form expands, 0 beyond the fitted unknowns. Far from
    // x = 0 the double coefficients do not describe the fit to its last
    // digits; these do.
    CQvExactDecimal exact_power_coefficient(int k) const;
    // The last successful fit in its centred form: its values are the
    // fit's, at any distance from x = 0.
    SQvFittedPolynomial fitted() const;

private:
    // Number of different x values, counted up to `limit`.
    static int count_distinct(const QList<double> &values, int limit);

    // Rotates the point's row (powers of t, then y) into the triangular
    // factor held in m_matrix, rows and columns from 1.
    void add_row(long double *row, int unknowns);
    // Back substitution; a zero pivot leaves its coefficient 0.
    void solve(int unknowns, long double *basis) const;

    // The triangular factor of the augmented system [powers of t | y]:
    // rows 1..n, columns 1..n + 1, in extended precision like all the
    // arithmetic of the fit.
    long double m_matrix[10][8] = {};
    SQvFittedPolynomial m_fitted;            // the last fit
    QVector<CQvExactDecimal> m_exact_power;  // its coefficients of x^k
};

#endif
