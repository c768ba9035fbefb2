#ifndef QV_DATAFIT_FIT_POLYFIT_ALGO_H
#define QV_DATAFIT_FIT_POLYFIT_ALGO_H

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include "datafit/fit/exact_decimal.h"
#include "datafit/fit/fitted_polynomial.h"

// Least-squares polynomial fit. The x values are first centred and scaled
// onto [-1, 1] (t = (x - centre) / scale, the scale a power of two, t held
// exactly as a sum of two doubles) and the least-squares problem in the
// powers of t is solved in double-double precision (about 106 bits). One
// pass over the points gathers the sums of the powers of t and of their
// products with y; the normal equations they make are solved, and their own
// error bound (their condition and the rounding of the sums) says whether
// that solution is the fit to well beyond extended precision. Where it is
// not (x values bunched together, so that the sums cannot tell the powers
// apart), a basis fitted to the points is found (in double, a pass for
// each power: the points' own orthogonal polynomials, or where a few points
// far from a tight cluster make their recurrence lose the cluster, a Newton
// basis on Leja points of the data) and the sums of one pass in it, in
// double-double, give the fit, again with their own error bound (or, where
// that bound is too wide, with its values measured in that basis and
// corrected, where the measure shows them to be those of the least squares
// as closely, or as closely as the powers of t of a fit that steep carry
// them). Where those do not hold either, a pass solves the problem by an
// orthogonal factorisation of the points themselves (Givens rotations, one
// point at a time, in chunks of a fixed number of points whose factors are
// merged in order, the chunks on up to 8 threads: some three times the
// work of a fit), which needs no more than the square root of the powers'
// condition. That solution is then checked
// against the least squares in a Newton basis on Leja points of the data
// (its rotations made in the same pass, side by side, and kept, so that
// each check rotates only the residuals along them),
// which stays well conditioned however the x values bunch (x = 1e39, 1e163
// and 3e287 give t values 1e-124 apart, which the powers of t lose in 106
// bits), and corrected by it where it misses, or replaced by the least
// squares of the values in that basis where the powers of t lost the
// solution altogether. Where the sums in a basis fitted to the points show
// the least squares so steep that no fit near it could be held (every
// polynomial whose values at the points lie as near it as one from the
// factorisation must has terms too large to carry them), the set is
// refused without that factorisation, in about the time of a fit. The
// polynomial in t is the fit (fitted()); its expansion into powers of x is
// exact (exact decimals), as far from x = 0 its terms are large and cancel.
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
    // length (or n exceeds k_max_unknowns), when a value is not finite,
    // when the fitted polynomial is no number at the ends of its range, or
    // when the fit cannot be held so that its values are those of the
    // least-squares fit at the points (x values that differ by less than
    // the range's width times 2^-1074, or a fit so steep there that 106
    // bits do not carry its values, as the parabola through x = 1e39,
    // 1e163 and 3e287); the buffer is then left as it was. An
    // empty or underdetermined set of points still succeeds: a set with
    // fewer distinct x values than unknowns fixes only as many, the higher
    // powers stay 0.
    bool polyfit(QList<double> x, QList<double> y, double *coefficients, qint8 n, QString &error);

    // The last successful fit: coefficient of x^k (k from 0) exactly, as
    // the fit's centred form expands, 0 beyond the fitted unknowns. Far from
    // x = 0 the double coefficients do not describe the fit to its last
    // digits; these do.
    CQvExactDecimal exact_power_coefficient(int k) const;
    // The last successful fit in its centred form: its values are the
    // fit's, at any distance from x = 0.
    SQvFittedPolynomial fitted() const;

    // How the last fit was solved (tests and benchmarks look at it): true
    // when the sums of one pass in the powers of t were enough;
    bool solved_by_sums() const { return m_by_sums; }
    // true when the points were factorised one at a time, the slow way
    // (neither those sums nor those in a basis fitted to the points were
    // enough), also for a refused set.
    bool factorised() const { return m_factorised; }
    // How many passes over the points rotated them into a factor, one
    // point at a time, in the last fit (0 where none was factorised).
    int factorising_passes() const { return m_factorising_passes; }

    // How many threads a factorisation of many points may run on (0, the
    // default: as many as the processor runs at once, up to 8), whether
    // its passes may take the processor's fused multiply-add where the
    // build does not, whether it may keep the rotations of its first pass,
    // and how many chunks of points a thread may rotate side by side in
    // the lanes of the processor's vectors at most (1, 2 or 4, where the
    // processor has vectors of 4 or 8 doubles; 0, the default: 2) (tests
    // and benchmarks set them: a fit's bits are the same with every
    // setting).
    void set_workers(int workers) { m_workers = workers; }
    void set_fused_products(bool fused) { m_fused_products = fused; }
    void set_rotations_kept(bool kept) { m_rotations_kept = kept; }
    void set_chunks_side_by_side(int most) { m_chunks_side_by_side = most; }

private:
    SQvFittedPolynomial m_fitted;            // the last fit
    QVector<CQvExactDecimal> m_exact_power;  // its coefficients of x^k
    bool m_by_sums = false;
    bool m_factorised = false;
    int m_factorising_passes = 0;
    int m_workers = 0;
    bool m_fused_products = true;
    bool m_rotations_kept = true;
    int m_chunks_side_by_side = 0;
};

#endif
