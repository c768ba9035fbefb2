/*
 * Turns filter settings into second-order section coefficients, evaluates such sections at a
 * frequency, and maps input levels to output levels for dynamics stages. The anonymous helpers
 * hold the shared formulas; the public designs pick the band and the sign convention, so a change
 * in a helper can move both the polynomial and the DSP results. calc_eq_response designs its
 * sections in polynomial form and sums their responses, while calc_voltage_limit reads finished
 * DSP records and undoes their negation before measuring them. The level curves use none of the
 * filter code: they walk a list of levels and append to the caller's list without clearing it.
 */
#include "widgets/eq_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The numbers must match EQvFilterType, because calc_eq_response casts a plain number straight to
// that enum and nothing here ties the two together.
const QMap<QString, int> g_eq_types = {
    {QStringLiteral("HighPass"), 0},  {QStringLiteral("LowPass"), 1},  {QStringLiteral("Peak"), 2},
    {QStringLiteral("HighShelf"), 3}, {QStringLiteral("LowShelf"), 4}, {QStringLiteral("AllPass"), 5},
};

namespace {

void set3(double *v, double v0, double v1, double v2)
{
    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
}

void set5(double *v, double v0, double v1, double v2, double v3, double v4)
{
    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
    v[3] = v3;
    v[4] = v4;
}

// K = tan(pi f0 / fs), the pre-warped frequency of the bilinear transform.
double warp(double f0, double fs)
{
    return std::tan(g_eq_pi * f0 / fs);
}

// s_j = sin((2j+1) pi / (4n)): the pole angle term of Butterworth section j of n.
double pole_sine(int j, int n)
{
    // For n = 1 this is sin(45°), about 0.707; for n = 2 it gives about 0.383 and 0.924, one
    // lightly and one strongly damped section that together form the fourth-order response.
    return std::sin((2 * j + 1) * g_eq_pi / (4 * n));
}

// Butterworth section j of n; DSP form negates the feedback terms.
void butterworth_section(bool high, int j, int n, double f0, double fs, bool dsp_form, double *a, double *b)
{
    const double k = warp(f0, fs);
    const double k2 = k * k;
    const double s = pole_sine(j, n);
    // g is the a0 term before normalising; dividing everything by it makes a0 equal 1. With f0 =
    // fs/4, k is about 1 and n = 1 gives g of about 3.414, a1 about 0, a2 about 0.172 and low-pass
    // b of about 0.293, 0.586, 0.293. Both sums are 1.172, so the gain at 0 Hz is 1.
    const double g = k2 + 2 * k * s + 1;
    const double a1 = 2 * (k2 - 1) / g;
    const double a2 = (k2 - 2 * k * s + 1) / g;
    // Only the feedback terms differ between the two forms; b is the same in both.
    if (dsp_form)
        set3(a, 1, -a1, -a2);
    else
        set3(a, 1, a1, a2);
    if (high)
        set3(b, 1 / g, -2 / g, 1 / g);
    else
        set3(b, k2 / g, 2 * k2 / g, k2 / g);
}

void pass_q_section(bool high, int j, int n, double f0, double fs, double q, double *a, double *b)
{
    const double k = warp(f0, fs);
    const double k2 = k * k;
    // The nth root spreads q over the n sections, so the product of their quality factors scales
    // by q / 0.707 whatever n is. With q = 1.414 and n = 2 the ratio is 2 and each section's own
    // factor grows by about 1.414.
    const double qj = std::pow(q / g_eq_q_reference, 1.0 / n) / (2 * pole_sine(j, n));
    const double m = qj * (k2 + 1) + k;
    set3(a, 1, 2 * qj * (k2 - 1) / m, (qj * (k2 + 1) - k) / m);
    if (high)
        set3(b, qj / m, -2 * qj / m, qj / m);
    else
        set3(b, qj * k2 / m, 2 * qj * k2 / m, qj * k2 / m);
}

// The peak's shared terms: c and H0 from the gain and the half-bandwidth
// tangent t.
void peak_terms(double gain, double t, double *c, double *h0)
{
    const double v0 = std::pow(10.0, gain / 20);
    // For a cut, h is the linear gain itself, which shifts c so that the cut becomes the exact
    // inverse of the boost of equal magnitude. At -6 dB v0 and h are about 0.501 and h0 about
    // -0.499; for a boost h stays 1.
    const double h = v0 < 1 ? v0 : 1;
    *c = (t - h) / (t + h);
    *h0 = v0 - 1;
}

// Shelf sections in polynomial form for a linear gain v >= 1: boost or its
// exact inverse, the cut.
void shelf_section(bool high, bool boost, double v, double k, double q, double *a, double *b)
{
    // In each branch the divisor is the a0 term, so a[0] comes out as 1. A cut takes the boost's
    // denominator as its numerator and the other way round. With v = 1 numerator and denominator
    // are equal and the section is flat.
    const double k2 = k * k;
    const double sv = std::sqrt(v);
    if (high && boost) {
        const double r = k2 + k / q + 1;
        set3(b, (v + sv * k / q + k2) / r, 2 * (k2 - v) / r, (v - sv * k / q + k2) / r);
        set3(a, 1, 2 * (k2 - 1) / r, (k2 - k / q + 1) / r);
    } else if (high) {
        const double e = v + sv * k / q + k2;
        set3(b, (k2 + k / q + 1) / e, 2 * (k2 - 1) / e, (k2 - k / q + 1) / e);
        // c is e / v, so these terms equal the boost's numerator divided by e; a and b therefore
        // share one normalisation even though they are written with different divisors.
        const double c = k2 / v + k / (q * sv) + 1;
        set3(a, 1, 2 * (k2 / v - 1) / c, (k2 / v - k / (q * sv) + 1) / c);
    } else if (boost) {
        const double c = k2 + k / q + 1;
        set3(b, (v * k2 + sv * k / q + 1) / c, 2 * (v * k2 - 1) / c, (v * k2 - sv * k / q + 1) / c);
        set3(a, 1, 2 * (k2 - 1) / c, (k2 - k / q + 1) / c);
    } else {
        const double bb = v * k2 + sv * k / q + 1;
        set3(b, (k2 + k / q + 1) / bb, 2 * (k2 - 1) / bb, (k2 - k / q + 1) / bb);
        set3(a, 1, 2 * (v * k2 - 1) / bb, (v * k2 - sv * k / q + 1) / bb);
    }
}

void design_shelf(bool high, double gain, double f0, double q, double *a, double *b, quint32 fs)
{
    // After this step v is at least 1 and the sign of the cut survives only in gain: -6 dB gives
    // 0.501, which becomes 1.995. At -400 dB the floor limits v to 1e15.
    double v = std::pow(10.0, gain / 20);
    // Cuts are built as the inverse of the boost of the same magnitude.
    // Gains at or below the floor (-300 dB) are cut at the floor instead of
    // turning into a boost.
    if (v < 1)
        v = 1 / std::max(v, g_eq_shelf_floor);
    // Zero gain has v = 1 and becomes a plain pass-through. A NaN gain fails both comparisons too
    // and ends in the same branch, with b0 as NaN.
    if (gain > 0 || gain < 0) {
        shelf_section(high, gain > 0, v, warp(f0, fs), q, a, b);
    } else {
        set3(a, 1, 0, 0);
        set3(b, v, 0, 0);
    }
}

bool dsp_shelf(bool high, double gain, double f0, double q, quint64 fs, double *a, double *b)
{
    if (!a || !b)
        return false;
    double v = std::pow(10.0, gain / 20);
    if (v > 0 && v < 1)
        v = 1 / v;
    // Zero gain takes the boost path with v = 1, where numerator and denominator coincide, so no
    // separate neutral case is needed as in design_shelf.
    shelf_section(high, !(gain < 0), v, warp(f0, static_cast<double>(fs)), q, a, b);
    // shelf_section delivers polynomial form; negating these two turns it into DSP form. a[0]
    // stays 1 and b is unaffected.
    a[1] = -a[1];
    a[2] = -a[2];
    return true;
}

bool dsp_butterworth(bool high, int slope, double f0, quint64 fs, double (*a)[3], double (*b)[3])
{
    if (!a || !b)
        return false;
    // Each section adds 12 dB per octave: 24 gives two sections, and 30 also gives two because the
    // division truncates. The caller must supply at least n rows in both arrays. Below 12 nothing
    // is written and the result is still true.
    const int n = slope / 12;
    for (int j = 0; j < n; ++j)
        butterworth_section(high, j, n, f0, static_cast<double>(fs), true, a[j], b[j]);
    return true;
}

// Five-value record of Butterworth low-/high-pass section j of n.
void butterworth_record(bool high, int j, int n, double f0, double fs, double *out)
{
    double a[3];
    double b[3];
    butterworth_section(high, j, n, f0, fs, true, a, b);
    // a[0] is dropped because it is always 1; a[1] and a[2] are already negated by the dsp_form
    // flag.
    set5(out, b[0], b[1], b[2], a[1], a[2]);
}

// fs as the designs take it: truncated toward zero, kept inside the range
// of the unsigned type.
quint32 truncated_rate(double fs)
{
    // Written as a negated comparison so that NaN gives 0 along with zero and negative rates. Both
    // range checks must precede the cast, since converting an out-of-range double to an unsigned
    // integer is undefined. 44100.9 becomes 44100.
    if (!(fs > 0))
        return 0;
    if (fs >= static_cast<double>(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(fs);
}

double clamp_level(double y)
{
    // A NaN fails the comparison and so also yields the floor.
    return y > g_eq_level_floor ? y : g_eq_level_floor;
}

// Shared body of the compressor curves; makeup is added to every value
// computed while enabled.
bool compressor_curve(bool enabled, double threshold, double knee, double ratio, double makeup,
                      const QList<double> &axis, const QList<double> &levels, QList<double> *output)
{
    // Only the length of axis matters here; its values are never read. The number of results is
    // bounded by the shorter of axis and levels.
    if (axis.isEmpty())
        return false;
    // A ratio of 0 makes this infinite, so the next test has to replace it before slope is used.
    double slope = 1 / ratio;
    if (ratio == 0)
        slope = 0;
    else if (ratio == g_eq_limiter_ratio)
        slope = g_eq_limiter_slope;
    for (int i = 0; i < axis.size() && i < levels.size(); ++i) {
        const double x = levels.at(i);
        // A disabled stage passes the level through without makeup.
        if (!enabled) {
            output->append(x);
            continue;
        }
        double y;
        // With threshold -20, knee 10 and ratio 4, a level of -10 lies above the knee and gives
        // -20 + 10 * 0.25 = -17.5. With knee 0 the two outer branches cover every ordinary level,
        // so the division by the knee is not reached.
        if (x >= threshold + knee / 2) {
            y = threshold + (x - threshold) * slope;
        } else if (x < threshold - knee / 2) {
            y = x;
        } else {
            // A zero slope ends the whole curve at the first level inside the knee; values
            // appended before it stay in output, so a caller that sees false may hold a partial
            // list.
            if (slope == 0)
                return false;
            // The parabola joins both straight parts. With the same settings, -25 gives u = 0 and
            // stays -25, -20 gives u = 5 and -20.94, and -15 gives u = 10 and -18.75, which is
            // also what the upper line yields there.
            const double u = x - threshold + knee / 2;
            y = x + (slope - 1) * u * u / (2 * knee);
        }
        output->append(y + makeup);
    }
    return true;
}

}  // namespace

bool get_eq_type(const QString &name, qint32 *type)
{
    // The lookup has to tell a missing name from a stored 0: value() would return 0 for an unknown
    // name, which is the number of HighPass.
    const auto it = g_eq_types.constFind(name);
    if (it == g_eq_types.constEnd())
        return false;
    *type = it.value();
    return true;
}

void design_high_pass(int j, int n, double f0, double *a, double *b, quint32 fs)
{
    butterworth_section(true, j, n, f0, fs, false, a, b);
}

void design_low_pass(int j, int n, double f0, double *a, double *b, quint32 fs)
{
    butterworth_section(false, j, n, f0, fs, false, a, b);
}

void design_high_pass_q(int j, int n, double f0, double *a, double *b, quint32 fs, double q)
{
    pass_q_section(true, j, n, f0, fs, q, a, b);
}

void design_low_pass_q(int j, int n, double f0, double *a, double *b, quint32 fs, double q)
{
    pass_q_section(false, j, n, f0, fs, q, a, b);
}

void design_peak(double gain, double f0, double q, double *a, double *b, quint32 fs)
{
    const double d = -std::cos(g_eq_two_pi * f0 / fs);
    double c;
    double h0;
    // f0 / q is the bandwidth in Hz, so the tangent's argument is pi times the bandwidth over fs:
    // 1000 Hz with q = 2 is 500 Hz wide.
    peak_terms(gain, std::tan((f0 / q) * g_eq_two_pi / fs * 0.5), &c, &h0);
    set3(a, 1, d * (1 - c), -c);
    // The h0 parts of b0 and b2 are opposite, so they cancel at 0 Hz and at fs/2, where the gain
    // is 1. At f0 they add up to a gain of 1 + h0, the requested linear gain.
    set3(b, 1 + h0 * (1 + c) / 2, d * (1 - c), -c - h0 * (1 + c) / 2);
}

void design_high_shelf(double gain, double f0, double q, double *a, double *b, quint32 fs)
{
    design_shelf(true, gain, f0, q, a, b, fs);
}

void design_low_shelf(double gain, double f0, double q, double *a, double *b, quint32 fs)
{
    design_shelf(false, gain, f0, q, a, b, fs);
}

void design_all_pass(int slope, double f0, double q, double *a, double *b, quint32 fs)
{
    // The first-order section ignores q. In both variants b is a in reverse order, which keeps the
    // magnitude at 1 for every frequency and changes only the phase; altering one array without
    // the other breaks that.
    if (slope == 6) {
        const double t = std::tan(g_eq_pi * f0 / fs);
        const double c = (t - 1) / (t + 1);
        set3(a, 1, c, 0);
        set3(b, c, 1, 0);
        return;
    }
    const double d = -std::cos(g_eq_two_pi * f0 / fs);
    const double t = std::tan(g_eq_pi * (f0 / q) / fs);
    const double c = (t - 1) / (t + 1);
    set3(a, 1, d * (1 - c), -c);
    set3(b, -c, d * (1 - c), 1);
}

void calc_eq_response(int frequency, quint32 type, double f0, double gain, double q, int slope, double *out, bool use_q,
                      bool divide, double divisor, double fs)
{
    // This applies even when divide is false, so a caller that does not want the division must
    // still pass a nonzero divisor.
    if (divisor == 0)
        return;
    if (divide)
        fs = fs / divisor;
    // w uses the divided but untruncated rate, while the designs below receive the whole-number
    // rate. The division therefore has to come before both.
    const double w = frequency * g_eq_two_pi / fs;

    // A type outside the table has no design: the band is neutral.
    if (type > static_cast<quint32>(EQvFilterType::AllPass)) {
        out[0] = 0;
        out[1] = 0;
        return;
    }
    const auto kind = static_cast<EQvFilterType>(type);
    const bool pass = kind == EQvFilterType::HighPass || kind == EQvFilterType::LowPass;
    // Non-pass bands use one section, and slope matters among them only for the all-pass. For pass
    // bands 12 gives one section and 48 gives four.
    const int n = pass ? slope / 12 : 1;
    if (n <= 0) {
        out[0] = 0;
        out[1] = 0;
        return;
    }

    const quint32 rate = truncated_rate(fs);
    const double c = std::cos(w);
    const double s = std::sin(w);
    // Double-angle identities give cos 2w and sin 2w for the z^-2 terms without further
    // trigonometric calls.
    const double cos2 = c * c - s * s;
    const double sin2 = 2 * c * s;
    out[0] = 0;
    out[1] = 0;
    for (int j = 0; j < n; ++j) {
        double a[3];
        double b[3];
        switch (kind) {
        case EQvFilterType::HighPass:
            if (use_q)
                design_high_pass_q(j, n, f0, a, b, rate, q);
            else
                design_high_pass(j, n, f0, a, b, rate);
            break;
        case EQvFilterType::LowPass:
            if (use_q)
                design_low_pass_q(j, n, f0, a, b, rate, q);
            else
                design_low_pass(j, n, f0, a, b, rate);
            break;
        case EQvFilterType::Peak: design_peak(gain, f0, q, a, b, rate); break;
        case EQvFilterType::HighShelf: design_high_shelf(gain, f0, q, a, b, rate); break;
        case EQvFilterType::LowShelf: design_low_shelf(gain, f0, q, a, b, rate); break;
        case EQvFilterType::AllPass: design_all_pass(slope, f0, q, a, b, rate); break;
        }
        // z^-1 is cos w - j sin w on the unit circle, hence the minus signs in the imaginary parts
        // of numerator and denominator.
        const double nr = b[0] + b[1] * c + b[2] * cos2;
        const double ni = -b[1] * s - b[2] * sin2;
        const double dr = a[0] + a[1] * c + a[2] * cos2;
        const double di = -a[1] * s - a[2] * sin2;
        const double n2 = nr * nr + ni * ni;
        const double d2 = dr * dr + di * di;
        // N * conj(D) / |D|^2
        const double re = (nr * dr + ni * di) / d2;
        const double im = (ni * dr - nr * di) / d2;
        // Sections run in series, so their magnitudes multiply and the decibels add. A zero
        // numerator, as the Butterworth high-pass has at frequency 0, gives minus infinity.
        out[0] += 20 * std::log10(std::sqrt(n2 / d2));
        // Each section's phase lies between -pi and pi, but the sum is not wrapped and can leave
        // that range.
        out[1] += std::atan2(im, re);
    }
}

bool dsp_butterworth_low_pass(int slope, double f0, quint64 fs, double (*a)[3], double (*b)[3])
{
    return dsp_butterworth(false, slope, f0, fs, a, b);
}

bool dsp_butterworth_high_pass(int slope, double f0, quint64 fs, double (*a)[3], double (*b)[3])
{
    return dsp_butterworth(true, slope, f0, fs, a, b);
}

bool dsp_peak(double gain, double f0, double q, quint64 fs, double *a, double *b)
{
    if (!a || !b)
        return false;
    const double rate = static_cast<double>(fs);
    const double cw = std::cos(g_eq_two_pi * f0 / rate);
    double c;
    double h0;
    peak_terms(gain, std::tan((f0 / q) * g_eq_two_pi / rate * 0.5), &c, &h0);
    // Same section as design_peak with a1 and a2 negated: cw is the positive cosine where
    // design_peak uses d = -cos, so the signs look different while b has the same values.
    set3(a, 1, cw * (1 - c), c);
    set3(b, 1 + h0 * (1 + c) / 2, -cw * (1 - c), -c - h0 * (1 + c) / 2);
    return true;
}

bool dsp_low_shelf(double gain, double f0, double q, quint64 fs, double *a, double *b)
{
    return dsp_shelf(false, gain, f0, q, fs, a, b);
}

bool dsp_high_shelf(double gain, double f0, double q, quint64 fs, double *a, double *b)
{
    return dsp_shelf(true, gain, f0, q, fs, a, b);
}

bool dsp_all_pass(double f0, double q, quint64 fs, double *a, double *b)
{
    if (!a || !b)
        return false;
    const double rate = static_cast<double>(fs);
    const double d = -std::cos(g_eq_two_pi * f0 / rate);
    const double t = std::tan(g_eq_pi * (f0 / q) / rate);
    const double c = (t - 1) / (t + 1);
    // Only a changes sign against the second-order branch of design_all_pass; there is no
    // first-order variant here.
    set3(a, 1, -d * (1 - c), c);
    set3(b, -c, d * (1 - c), 1);
    return true;
}

bool dsp_butterworth_crossover(double f0, quint64 fs, int order, double (*low)[5], double (*high)[5])
{
    if (!low || !high)
        return false;
    // Order 4 fills two records per output, and both arrays need at least that many rows.
    const int n = order / 2;
    for (int j = 0; j < n; ++j) {
        butterworth_record(false, j, n, f0, static_cast<double>(fs), low[j]);
        butterworth_record(true, j, n, f0, static_cast<double>(fs), high[j]);
    }
    return true;
}

bool dsp_chebyshev_crossover(double f0, quint64 fs, int order, double (*low)[5], double (*high)[5])
{
    if (!low || !high)
        return false;
    const int records = order / 2;
    // Returning here also keeps a zero order away from the divisions below.
    if (records <= 0)
        return true;
    const double v = g_eq_asinh_term / order;
    const double k = warp(f0, static_cast<double>(fs));
    const double k2 = k * k;
    for (int i = 0; i < records; ++i) {
        const double theta = (2 * i + 1) * g_eq_pi / (2 * order);
        // sigma is the distance of the pole pair from the imaginary axis and p its squared
        // magnitude, so each record realises s^2 + 2 sigma s + p. Order 4 uses angles of pi/8 and
        // 3 pi/8.
        const double sigma = std::sinh(v) * std::sin(theta);
        const double pc = std::cos(theta) * std::cosh(v);
        const double ps = std::sin(theta) * std::sinh(v);
        const double p = pc * pc + ps * ps;
        // Record 0 carries the prototype's gain constant 1/(eps 2^(N-1))
        // together with the 1/4 of every record.
        const double scale = i == 0 ? 2 / g_eq_ripple_factor : 1.0;

        const double cl = k2 * p + 2 * sigma * k + 1;
        const double g = k2 / (4 * cl) * scale;
        set5(low[i], g, 2 * g, g, 2 * (1 - k2 * p) / cl, -(k2 * p - 2 * sigma * k + 1) / cl);

        // The high-pass replaces s by 1/s, which swaps the roles of p and k2 against cl; the
        // feedback terms are written already negated.
        const double bh = p + 2 * sigma * k + k2;
        const double h = 1 / (4 * bh) * scale;
        set5(high[i], h, -2 * h, h, 2 * (p - k2) / bh, -(p + k2 - 2 * sigma * k) / bh);
    }
    return true;
}

bool dsp_six_stage_low_pass(double f0, quint64 fs, double (*out)[5])
{
    if (!out)
        return false;
    const double k = warp(f0, static_cast<double>(fs));
    const double k2 = k * k;
    // All six records are the same second-order Butterworth section, not the differing sections of
    // a twelfth-order one. Each is about 3 dB down at f0, so the series is about 18 dB down there.
    const double s = g_eq_butterworth_term;
    const double g = k2 + 2 * k * s + 1;
    for (int i = 0; i < 6; ++i)
        set5(out[i], k2 / g, 2 * k2 / g, k2 / g, 2 * (1 - k2) / g, -(k2 - 2 * k * s + 1) / g);
    return true;
}

bool dsp_peak_bandwidth(double f0, double gain, double bandwidth, double fs, double *out)
{
    if (!out)
        return false;
    // The pass-through record is written without looking at f0, bandwidth or fs. Note that f0
    // comes before gain in this signature, the reverse of dsp_peak.
    if (gain == 0) {
        set5(out, 1, 0, 0, 0, 0);
        return true;
    }
    const double cw = std::cos(g_eq_two_pi * f0 / fs);
    double c;
    double h0;
    peak_terms(gain, std::tan(bandwidth * g_eq_two_pi / fs * 0.5), &c, &h0);
    set5(out, 1 + h0 * (1 + c) / 2, -cw * (1 - c), -c - h0 * (1 + c) / 2, cw * (1 - c), c);
    return true;
}

double dsp_section_magnitude(double a0, double a1, double a2, double b0, double b1, double b2, double w)
{
    const double c1 = std::cos(w);
    const double s1 = std::sin(w);
    const double c2 = std::cos(2 * w);
    const double s2 = std::sin(2 * w);
    const double nr = b0 + b1 * c1 + b2 * c2;
    const double ni = -b1 * s1 - b2 * s2;
    const double dr = a0 + a1 * c1 + a2 * c2;
    const double di = -a1 * s1 - a2 * s2;
    const double d2 = dr * dr + di * di;
    // Testing before the division keeps a pole exactly on the unit circle from giving infinity or
    // NaN.
    if (d2 == 0)
        return 0;
    return std::sqrt((nr * nr + ni * ni) / d2);
}

double calc_voltage_limit(const QList<double> &references, const QList<double> &divisors,
                          const QList<SQvEqCoefRow> &table, int channel, int frequency, double fs)
{
    constexpr int first_row = 13;
    constexpr int last_row = 27;
    // Without the channel's entries there is nothing to limit by.
    if (channel < 0 || channel >= divisors.size() || channel >= references.size() || table.size() <= last_row)
        return 1.0;
    // Every row is checked before any is read, because at() in the loop below requires a valid
    // index.
    for (int row = first_row; row <= last_row; ++row) {
        if (channel >= table.at(row).values.size())
            return 1.0;
    }

    const double r = divisors.at(channel);
    if (r == 0)
        return 1.0;
    // The sections run at the divided rate: 48000 with a divisor of 2 is evaluated at 24000.
    const double w = frequency * g_eq_two_pi / (fs / r);
    double p = 1;
    // Visits rows 13, 18 and 23, the first row of each section. The feedback values are negated
    // again since dsp_section_magnitude expects polynomial signs.
    for (int row = first_row; row < last_row; row += 5) {
        auto coef = [&](int offset) { return table.at(row + offset).values.at(channel); };
        p *= dsp_section_magnitude(1, -coef(3), -coef(4), coef(0), coef(1), coef(2), w);
    }
    return references.at(channel) / p * 10;
}

bool calc_boost_curve(bool enabled, double centre, double width, double gain, const QList<double> &levels,
                      QList<double> *output)
{
    for (const double x : levels) {
        if (!enabled) {
            output->append(x);
        } else if (x > centre + width / 2) {
            output->append(x + gain);
        } else if (x > centre - width / 2) {
            // u runs from -width at the lower edge, where the gain cancels out, to 0 at the upper
            // edge, where it applies in full. With centre -40, width 10 and gain 6, a level of -40
            // gives u = -5 and -35.5. A zero width never gets here.
            const double u = x - centre - width / 2;
            output->append(x + gain - u * u * gain / (width * width));
        } else {
            output->append(x);
        }
    }
    return true;
}

bool calc_boost_compressor_curve(bool enabled, double ratio, double threshold, double knee, double boost_centre,
                                 double boost_width, double boost_gain, const QList<double> &levels,
                                 QList<double> *output)
{
    for (const double x : levels) {
        // The branches are tested in rising order of level and the first match wins, so where the
        // boost transition overlaps the knee, the boost formula applies without compression.
        if (!enabled || x < boost_centre - boost_width / 2) {
            output->append(x);
        } else if (x < boost_centre + boost_width / 2) {
            const double u = x - boost_centre - boost_width / 2;
            output->append(x + boost_gain - u * u * boost_gain / (boost_width * boost_width));
        } else if (x < threshold - knee / 2 - boost_gain) {
            output->append(x + boost_gain);
        } else if (x < threshold + knee / 2 - boost_gain) {
            // Threshold and knee refer to the boosted level, which is why the tests subtract
            // boost_gain. With threshold -20, knee 10 and gain 6 the knee covers inputs from -31
            // to -21. The slope is plainly 1 / ratio, without the limiter replacement of
            // compressor_curve.
            const double y = x + boost_gain;
            const double u = y - threshold + knee / 2;
            output->append(y + (1 / ratio - 1) * u * u / (2 * knee));
        } else {
            const double y = x + boost_gain;
            output->append(y + (1 / ratio - 1) * (y - threshold));
        }
    }
    return true;
}

bool calc_compressor_curve(bool enabled, double threshold, double knee, double ratio, const QList<double> &axis,
                           const QList<double> &levels, QList<double> *output)
{
    return compressor_curve(enabled, threshold, knee, ratio, 0, axis, levels, output);
}

bool calc_compressor_makeup_curve(bool enabled, double threshold, double knee, double ratio, double makeup_gain,
                                  const QList<double> &axis, const QList<double> &levels, QList<double> *output)
{
    return compressor_curve(enabled, threshold, knee, ratio, makeup_gain, axis, levels, output);
}

bool calc_expander_curve(bool enabled, bool use_previous, double threshold, double knee, double ratio,
                         const QList<double> &axis, const QList<double> &levels, const QList<double> &previous,
                         QList<double> *output)
{
    // Tracks only the latest axis point. The result is true only if the stage is enabled and the
    // last point produced a value, so a disabled stage fills output and still returns false, as
    // does an empty axis.
    bool last_done = false;
    for (int i = 0; i < axis.size(); ++i) {
        last_done = false;
        // Both lists must reach the index, even when use_previous is false. A skipped point
        // appends nothing, so output can be shorter than axis.
        if (i >= levels.size() || i >= previous.size())
            continue;
        if (!enabled) {
            output->append(previous.at(i));
            last_done = true;
            continue;
        }
        const double x = use_previous ? previous.at(i) : levels.at(i);
        double y;
        if (x >= threshold + knee / 2) {
            y = x;
        } else if (x <= threshold - knee / 2) {
            // Below the knee distances from the threshold grow by ratio: with threshold -50 and
            // ratio 2, -60 becomes -70.
            y = threshold + (x - threshold) * ratio;
        } else {
            if (knee == 0 || ratio == 0)
                return false;
            const double u = x - threshold + knee / 2;
            // With knee 10 as well, -55 gives -60 and -45 gives -45, matching the straight parts
            // on either side, and -50 gives -51.25.
            y = threshold - ratio * knee / 2 + ratio * u + (1 - ratio) * u * u / (2 * knee);
        }
        output->append(clamp_level(y));
        last_done = true;
    }
    return last_done && enabled;
}
