#ifndef QV_DATAFIT_POLYFIT_ALGO_H
#define QV_DATAFIT_POLYFIT_ALGO_H

#include <QList>
#include <QObject>
#include <QString>

// Least-squares polynomial fit: normal equations built from power sums,
// solved by Gaussian elimination without row exchanges. Rows, columns and
// coefficients are counted from 1; coefficient k belongs to x^(k - 1).
class CQvPolyfitAlgo : public QObject
{
    Q_OBJECT

public:
    // Largest number of unknowns the matrix holds (degree 5).
    static constexpr int k_max_unknowns = 6;

    explicit CQvPolyfitAlgo(QObject *parent = nullptr);

    // Fits n unknowns (degree + 1) to the points (x[i], y[i]). Entries 0..n
    // of `coefficients` are overwritten; the buffer must hold n + 1 values.
    // Returns false with "Input data is error." when the lists differ in
    // length (or n exceeds k_max_unknowns), or when a coefficient comes out
    // not finite (a value that is not finite, sums beyond the double range);
    // an empty or underdetermined set of points still succeeds, its
    // undetermined coefficients being 0.
    bool polyfit(QList<double> x, QList<double> y, double *coefficients, qint8 n, QString &error);

private:
    // In one walk over the first `count` points: sums[e] = sum of x^e for e
    // from 0 to 2n - 2, products[k] = sum of x^k * y for k from 0 to n - 1.
    // Powers are built by repeated multiplication, each sum accumulated in
    // point order.
    static void power_sums(const QList<double> &x, const QList<double> &y, int count, int n, double *sums,
                           double *products);
    double sum_row_products(const double *vector, int first, int last) const;

    void build_normal_equations(const QList<double> &x, const QList<double> &y, int count, int n,
                                double *coefficients);
    void solve_normal_equations(int n, double *coefficients);

    // Number of different x values, counted up to `limit`.
    static int count_distinct(const QList<double> &values, int limit);

    double m_matrix[10][8] = {};
};

#endif
