// Filter maths of the equalisers: coefficients and responses are compared
// with values computed here independently (analogue prototypes through the
// bilinear transform, complex arithmetic for responses), plus the
// reference numbers of a few fixed bands and the level curves.

#include "widgets/eq_filter.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <complex>

using Coefs = std::array<double, 3>;
using Complex = std::complex<double>;

// QtTest carries column values in a QVariant, and without this declaration Coefs could not be used
// with addColumn or QFETCH.
Q_DECLARE_METATYPE(Coefs)

namespace {

constexpr double k_rel = 1e-9;

// The allowed error is relative for values above 1 and absolute below, because the scale never
// drops under 1. With the default tolerance, an expected 0 accepts errors up to 1e-9 and an
// expected -200 accepts up to 2e-7.
bool close_rel(double got, double want, double rel = k_rel)
{
    // NaN compares unequal to everything, so an expected NaN needs its own test. The opposite
    // case, a NaN result against a finite expectation, fails through the comparison below.
    if (std::isnan(want))
        return std::isnan(got);
    const double scale = std::max(1.0, std::fabs(want));
    return std::fabs(got - want) <= rel * scale;
}

// A macro, so that a failure message shows the caller's own expression. Both arguments appear more
// than once in the expansion, so pass expressions without side effects. QVERIFY2 returns from the
// enclosing function when it fails, which makes this usable in void functions only.
#define COMPARE_REL(got, want)                                                                                         \
    QVERIFY2(                                                                                                          \
        close_rel((got), (want)),                                                                                      \
        qPrintable(QStringLiteral("%1 = %2, expected %3").arg(#got).arg((got), 0, 'g', 17).arg((want), 0, 'g', 17)))

// Expects got to point at three or more doubles. A mismatch leaves only this helper: the test is
// marked as failed, but the calling test function still runs on to its next statement.
void compare_coefs(const double *got, const Coefs &want)
{
    for (int i = 0; i < 3; ++i)
        COMPARE_REL(got[i], want[i]);
}

// A biquad in polynomial form, as the tests build it.
struct Section
{
    // Denominator in rising powers of z^-1, with the signs of the plain polynomial. The dsp_
    // functions store entries 1 and 2 negated, so comparisons with them have to flip those signs.
    Coefs a;
    // Numerator, also in rising powers of z^-1.
    Coefs b;
};

// Bilinear transform, pre-warped with K = tan(pi f0 / fs), of the analogue
// section (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0) in s normalised to f0:
// s = (1/K)(1 - z^-1)/(1 + z^-1).
Section bilinear(double n2, double n1, double n0, double d2, double d1, double d0, double k)
{
    // Substituting for s and multiplying by K^2 (1 + z^-1)^2 clears the fractions. Numerator and
    // denominator get the same factor, so it cancels in their ratio and can be ignored here.
    auto map = [k](double c2, double c1, double c0) {
        // c2 (1-z)^2 + c1 K (1-z)(1+z) + c0 K^2 (1+z)^2 in powers of z^-1
        return Coefs{c2 + c1 * k + c0 * k * k, -2 * c2 + 2 * c0 * k * k, c2 - c1 * k + c0 * k * k};
    };
    Coefs num = map(n2, n1, n0);
    Coefs den = map(d2, d1, d0);
    // Copied before the loop, because the first pass overwrites den[0] with 1 and the later
    // coefficients still need the old value.
    const double norm = den[0];
    for (int i = 0; i < 3; ++i) {
        num[i] /= norm;
        den[i] /= norm;
    }
    // The denominator goes first, to match the member order of Section.
    return {den, num};
}

// Makes the digital section hit its analogue response exactly at f0. Needs f0 below fs / 2, where
// the tangent goes to infinity; at fs / 4 the result is 1, and 1000 Hz at 48000 gives about
// 0.06554.
double warp(double f0, double fs)
{
    return std::tan(g_eq_pi * f0 / fs);
}

// Quality of section j of an order-2n Butterworth filter, scaled for an
// overall quality q.
double section_q(int j, int n, double q)
{
    // The gain of a second-order pass section at f0 equals its Q, so the gain of the cascade there
    // is the product of all n values. Taking the n-th root spreads the extra factor q /
    // g_eq_q_reference evenly. For n = 2 at the reference quality the sections get 1.3066 and
    // 0.5412, whose product is 0.7071, or -3.01 dB.
    return std::pow(q / g_eq_q_reference, 1.0 / n) / (2 * std::sin((2 * j + 1) * g_eq_pi / (4 * n)));
}

Section pass_section(bool high, int j, int n, double f0, double fs, double q)
{
    const double qj = section_q(j, n, q);
    // Both kinds share the denominator s^2 + s/Q + 1. Keeping only s^2 in the numerator passes
    // high frequencies, keeping only the constant passes low ones.
    return high ? bilinear(1, 0, 0, 1, 1 / qj, 1, warp(f0, fs)) : bilinear(0, 0, 1, 1, 1 / qj, 1, warp(f0, fs));
}

// Peak as the equaliser defines it: bandwidth f0/q in Hz, cuts with the
// bandwidth taken at the cut's level.
Section peak_section(double gain, double f0, double q, double fs)
{
    const double v0 = std::pow(10.0, gain / 20);
    const double t = std::tan(g_eq_pi * (f0 / q) / fs);
    // Boosts use 1 here, cuts use their own linear gain. At -6 dB that is about 0.501, which moves
    // the poles and makes a cut the exact inverse of the boost of equal size.
    const double h = v0 < 1 ? v0 : 1;
    const double c = (t - h) / (t + h);
    // Places the centre: this cosine depends on f0 alone, while t and c carry the bandwidth.
    const double d = -std::cos(2 * g_eq_pi * f0 / fs);
    const double h0 = v0 - 1;
    // At 0 dB h0 is 0, so numerator and denominator coincide and the section is flat. For +6 dB at
    // 1000 Hz, q 0.707 and 48000, c is -0.830095, which gives b[0] = 1 + 0.99526 * 0.169905 / 2 =
    // 1.084550, the value in the reference table below.
    return {{1, d * (1 - c), -c}, {1 + h0 * (1 + c) / 2, d * (1 - c), -c - h0 * (1 + c) / 2}};
}

// Shelf boosts through the bilinear transform of the analogue shelves;
// a cut is the boost of the same magnitude turned upside down.
Section shelf_section(bool high, double gain, double f0, double q, double fs)
{
    const double v = std::pow(10.0, std::fabs(gain) / 20);
    const double sv = std::sqrt(v);
    const double k = warp(f0, fs);
    // The high shelf has gain 1 at s = 0 and v for large s; the low shelf swaps the two ends. The
    // middle term uses the square root of v, so the gain at f0 lies between the two levels.
    Section boost = high ? bilinear(v, sv / q, 1, 1, 1 / q, 1, k) : bilinear(1, sv / q, v, 1, 1 / q, 1, k);
    // A gain of 0 also leaves here: v is 1, both polynomials are equal and the response is flat.
    if (gain >= 0)
        return boost;
    // Swapping numerator and denominator inverts the response, so this cascaded with the boost
    // would give exactly 1.
    Section cut{boost.b, boost.a};
    // After the swap the leading denominator coefficient is the boost's b[0], not 1, so everything
    // is scaled back. It is read before the loop because the first pass changes cut.a[0].
    const double norm = cut.a[0];
    for (int i = 0; i < 3; ++i) {
        cut.a[i] /= norm;
        cut.b[i] /= norm;
    }
    return cut;
}

Complex section_response(const Section &s, double w)
{
    // This is z^-1 on the unit circle, with w in radians per sample: 0 is DC and pi is half the
    // sampling rate.
    const Complex z1 = std::polar(1.0, -w);
    return (s.b[0] + s.b[1] * z1 + s.b[2] * z1 * z1) / (s.a[0] + s.a[1] * z1 + s.a[2] * z1 * z1);
}

// Gain (dB) and phase sum of a cascade at angular frequency w.
QPair<double, double> cascade(const QVector<Section> &sections, double w)
{
    double gain = 0;
    double phase = 0;
    for (const Section &s : sections) {
        const Complex h = section_response(s, w);
        gain += 20 * std::log10(std::abs(h));
        // Each argument lies between -pi and pi, but the sum is not wrapped again. Four high-pass
        // sections at f0 contribute pi/2 each and give 2 pi, not 0.
        phase += std::arg(h);
    }
    return {gain, phase};
}

// The test rows fill this by position, so the order of the members must not change without
// changing the rows.
struct Band
{
    // Numbered as in the type lookup test, from 0 for high pass to 5 for all-pass.
    quint32 type;
    double f0;
    // In dB; read for the peak and the shelves only.
    double gain;
    double q;
    // In dB per octave for the pass filters, 12 for each section. The all-pass only distinguishes
    // 6 from everything else.
    int slope;
    // Read for the pass filters only. When false, q is ignored and the reference quality is used.
    bool use_q;
};

// The sections the equaliser uses for a band, designed at the rate fs.
QVector<Section> band_sections(const Band &band, double fs)
{
    // Stays empty for an unknown type or a slope too small for one section. The cascade of no
    // sections is 0 dB with zero phase.
    QVector<Section> out;
    switch (band.type) {
    case 0:
    case 1: {
        // Integer division drops the remainder: a slope of 18 gives one section, 36 gives three
        // and 6 gives none.
        const int n = band.slope / 12;
        for (int j = 0; j < n; ++j)
            out << pass_section(band.type == 0, j, n, band.f0, fs, band.use_q ? band.q : g_eq_q_reference);
        break;
    }
    case 2: out << peak_section(band.gain, band.f0, band.q, fs); break;
    case 3:
    case 4: out << shelf_section(band.type == 3, band.gain, band.f0, band.q, fs); break;
    case 5: {
        // Only a slope of exactly 6 selects the first-order section; 12 and 48 both give the same
        // second-order one.
        if (band.slope == 6) {
            const double t = warp(band.f0, fs);
            const double c = (t - 1) / (t + 1);
            // First order written as a biquad with zero last entries. The numerator is the
            // denominator's two coefficients in reverse, which keeps the magnitude at 1. At 1000
            // Hz and 48000, t is 0.065543 and c is -0.876976.
            out << Section{{1, c, 0}, {c, 1, 0}};
        } else {
            // Second-order all-pass: numerator is the mirrored denominator.
            Section s;
            // The bandwidth is f0 / q, as for the peak, so the denominator equals that of a peak
            // boost with the same f0 and q.
            const double t = std::tan(g_eq_pi * (band.f0 / band.q) / fs);
            const double c = (t - 1) / (t + 1);
            s.a = {1, -std::cos(2 * g_eq_pi * band.f0 / fs) * (1 - c), -c};
            s.b = {s.a[2], s.a[1], s.a[0]};
            out << s;
        }
        break;
    }
    default: break;
    }
    return out;
}

QList<double> levels_from(std::initializer_list<double> v)
{
    // Wrapping the values in a call keeps the commas of a braced list inside parentheses; bare in
    // QCOMPARE, the preprocessor would split them into separate macro arguments.
    return QList<double>(v);
}

// An axis list of n entries (only its length is read).
QList<double> axis_of(int n)
{
    QList<double> axis;
    for (int i = 0; i < n; ++i)
        axis << i;
    return axis;
}

void compare_lists(const QList<double> &got, const QList<double> &want)
{
    // Must come first: it returns on a length mismatch, so the loop never indexes past the end of
    // want.
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i)
        COMPARE_REL(got[i], want[i]);
}

}  // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template that lives at
// global scope, and after Band because it needs the complete type.
Q_DECLARE_METATYPE(Band)

class TestEqFilter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once for each row. Renaming one of the two breaks the pair.
    void type_lookup_data();
    void type_lookup();
    void pass_sections_data();
    void pass_sections();
    void peak_and_shelf_sections_data();
    void peak_and_shelf_sections();
    void reference_band_coefficients_data();
    void reference_band_coefficients();
    void deep_shelf_cut_stays_a_cut();
    void response_data();
    void response();
    void response_reference_values_data();
    void response_reference_values();
    void response_without_sections_data();
    void response_without_sections();
    void response_divided_rate();
    void dsp_sections_match_polynomial_data();
    void dsp_sections_match_polynomial();
    void dsp_outputs_missing();
    void dsp_flat_and_empty_cases();
    void crossovers();
    void chebyshev_records();
    void section_magnitude();
    void voltage_limit();
    void voltage_limit_guards();
    void boost_curves();
    void compressor_curves_data();
    void compressor_curves();
    void expander_curve_data();
    void expander_curve();
};

void TestEqFilter::type_lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("type");
    QTest::newRow("HighPass") << "HighPass" << true << 0;
    QTest::newRow("LowPass") << "LowPass" << true << 1;
    QTest::newRow("Peak") << "Peak" << true << 2;
    QTest::newRow("HighShelf") << "HighShelf" << true << 3;
    QTest::newRow("LowShelf") << "LowShelf" << true << 4;
    QTest::newRow("AllPass") << "AllPass" << true << 5;
    // For names that are not found the expected type is 77, the value the variable holds before
    // the call, so these rows check that the output stays untouched.
    QTest::newRow("case matters") << "peak" << false << 77;
    QTest::newRow("unknown") << "Notch" << false << 77;
    QTest::newRow("empty") << "" << false << 77;
}

void TestEqFilter::type_lookup()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, type);
    // Lies outside the valid types 0 to 5, so a write on a failed lookup would show.
    qint32 got = 77;
    QCOMPARE(get_eq_type(name, &got), found);
    QCOMPARE(got, type);
}

void TestEqFilter::pass_sections_data()
{
    QTest::addColumn<bool>("high");
    QTest::addColumn<bool>("with_q");
    QTest::addColumn<int>("j");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("f0");
    QTest::addColumn<quint32>("fs");
    // Reaches the design function only when with_q is set.
    QTest::addColumn<double>("q");
    // The row names give the section index and the section count, here section 0 of 1.
    QTest::newRow("LP 0/1") << false << false << 0 << 1 << 1000.0 << 48000u << 0.707;
    QTest::newRow("LP 1/2") << false << false << 1 << 2 << 250.0 << 44100u << 0.707;
    QTest::newRow("HP 0/2") << true << false << 0 << 2 << 1000.0 << 48000u << 0.707;
    QTest::newRow("HP 3/4") << true << false << 3 << 4 << 80.0 << 96000u << 0.707;
    QTest::newRow("LP q 0/2 Q2") << false << true << 0 << 2 << 1000.0 << 48000u << 2.0;
    QTest::newRow("LP q 2/3 Q0.5") << false << true << 2 << 3 << 5000.0 << 48000u << 0.5;
    QTest::newRow("HP q 1/2 Q3") << true << true << 1 << 2 << 120.0 << 48000u << 3.0;
    // A corner above fs / 4, where the pre-warped K exceeds 1 (about 1.497).
    QTest::newRow("HP q 0/1 Q0.707") << true << true << 0 << 1 << 15000.0 << 48000u << 0.707;
}

void TestEqFilter::pass_sections()
{
    QFETCH(bool, high);
    QFETCH(bool, with_q);
    QFETCH(int, j);
    QFETCH(int, n);
    QFETCH(double, f0);
    QFETCH(quint32, fs);
    QFETCH(double, q);
    double a[3];
    double b[3];
    if (with_q) {
        if (high)
            design_high_pass_q(j, n, f0, a, b, fs, q);
        else
            design_low_pass_q(j, n, f0, a, b, fs, q);
    } else {
        if (high)
            design_high_pass(j, n, f0, a, b, fs);
        else
            design_low_pass(j, n, f0, a, b, fs);
    }
    // The variants without a quality argument must match the Butterworth sections at the reference
    // quality, whatever the row's q is.
    const Section want = pass_section(high, j, n, f0, fs, with_q ? q : g_eq_q_reference);
    compare_coefs(a, want.a);
    compare_coefs(b, want.b);
}

void TestEqFilter::peak_and_shelf_sections_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("q");
    QTest::addColumn<quint32>("fs");
    QTest::newRow("peak +6") << 2 << 6.0 << 1000.0 << 0.707 << 48000u;
    QTest::newRow("peak -9") << 2 << -9.0 << 300.0 << 2.0 << 44100u;
    // With no gain the expected numerator equals the denominator, yet the poles stay in place; a
    // bare pass-through section would fail.
    QTest::newRow("peak 0") << 2 << 0.0 << 8000.0 << 1.0 << 48000u;
    QTest::newRow("high shelf +4.5") << 3 << 4.5 << 2000.0 << 0.707 << 48000u;
    QTest::newRow("high shelf -6") << 3 << -6.0 << 1000.0 << 0.707 << 48000u;
    QTest::newRow("low shelf +12") << 4 << 12.0 << 100.0 << 1.2 << 48000u;
    QTest::newRow("low shelf -3") << 4 << -3.0 << 500.0 << 0.5 << 96000u;
}

void TestEqFilter::peak_and_shelf_sections()
{
    QFETCH(int, type);
    QFETCH(double, gain);
    QFETCH(double, f0);
    QFETCH(double, q);
    QFETCH(quint32, fs);
    double a[3];
    double b[3];
    // Has no initial values; each of the three branches below assigns it before it is compared.
    Section want;
    if (type == 2) {
        design_peak(gain, f0, q, a, b, fs);
        want = peak_section(gain, f0, q, fs);
    } else if (type == 3) {
        design_high_shelf(gain, f0, q, a, b, fs);
        want = shelf_section(true, gain, f0, q, fs);
    } else {
        design_low_shelf(gain, f0, q, a, b, fs);
        want = shelf_section(false, gain, f0, q, fs);
    }
    compare_coefs(a, want.a);
    compare_coefs(b, want.b);
}

void TestEqFilter::reference_band_coefficients_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<Coefs>("a");
    QTest::addColumn<Coefs>("b");
    // The coefficients can be checked by hand: a low pass has unit gain at DC, and both triples
    // add up to 0.016296.
    QTest::newRow("low pass 0 of 2") << 0 << Coefs{1, -1.888556, 0.904852} << Coefs{0.004074, 0.008148, 0.004074};
    QTest::newRow("peak +6 dB") << 1 << Coefs{1, -1.814438, 0.830095} << Coefs{1.084550, -1.814438, 0.745545};
    QTest::newRow("high shelf -6 dB") << 2 << Coefs{1, -1.869005, 0.877070} << Coefs{0.514901, -0.934710, 0.427874};
    QTest::newRow("all-pass slope 6") << 3 << Coefs{1, -0.876976, 0} << Coefs{-0.876976, 1, 0};
}

void TestEqFilter::reference_band_coefficients()
{
    QFETCH(int, which);
    QFETCH(Coefs, a);
    QFETCH(Coefs, b);
    double ga[3];
    double gb[3];
    switch (which) {
    case 0: design_low_pass(0, 2, 1000, ga, gb, 48000); break;
    case 1: design_peak(6, 1000, 0.707, ga, gb, 48000); break;
    case 2: design_high_shelf(-6, 1000, 0.707, ga, gb, 48000); break;
    default: design_all_pass(6, 1000, 0.707, ga, gb, 48000); break;
    }
    for (int i = 0; i < 3; ++i) {
        // The table is rounded to six decimals, so half a unit of the last digit is the most a
        // correct result can differ.
        QVERIFY(std::fabs(ga[i] - a[i]) < 5e-7);
        QVERIFY(std::fabs(gb[i] - b[i]) < 5e-7);
    }
}

void TestEqFilter::deep_shelf_cut_stays_a_cut()
{
    // Below -300 dB the linear gain is under the floor; the section is cut
    // at the floor instead of becoming a boost.
    for (const bool high : {true, false}) {
        double a[3];
        double b[3];
        double fa[3];
        double fb[3];
        if (high) {
            design_high_shelf(-400, 1000, 0.707, a, b, 48000);
            // The -300 dB design, a linear gain of 1e-15, is the yardstick: the -400 dB design
            // must give the same coefficients.
            design_high_shelf(-300, 1000, 0.707, fa, fb, 48000);
        } else {
            design_low_shelf(-400, 1000, 0.707, a, b, 48000);
            design_low_shelf(-300, 1000, 0.707, fa, fb, 48000);
        }
        for (int i = 0; i < 3; ++i) {
            COMPARE_REL(a[i], fa[i]);
            COMPARE_REL(b[i], fb[i]);
        }
        const Section s{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        // Measures where each shelf has its full effect: just under half the sampling rate for the
        // high shelf, close to DC for the low one (1e-4 rad per sample is about 0.76 Hz at 48000).
        const double w = high ? g_eq_pi * 0.99 : 1e-4;
        // The comparison above would also hold if both designs had turned into the same boost, so
        // the level itself is checked. The limit leaves 50 dB of room above the floor.
        QVERIFY(20 * std::log10(std::abs(section_response(s, w))) < -250);
    }
}

void TestEqFilter::response_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<double>("fs");
    // type, f0, gain, q, slope, use_q
    QTest::newRow("HP 12 at 50") << Band{0, 1000, 0, 0.707, 12, false} << 50 << 48000.0;
    QTest::newRow("HP 24 q at 900") << Band{0, 1000, 0, 3, 24, true} << 900 << 48000.0;
    // 18 / 12 rounds down to one section, so this expects the response of a 12 dB filter.
    QTest::newRow("HP 18 one section") << Band{0, 400, 0, 0.707, 18, false} << 400 << 44100.0;
    QTest::newRow("LP 36 at 4k") << Band{1, 2000, 0, 0.707, 36, false} << 4000 << 48000.0;
    QTest::newRow("LP 24 q 0.5 at 1k") << Band{1, 1000, 0, 0.5, 24, true} << 1000 << 96000.0;
    QTest::newRow("peak +6 at 700") << Band{2, 1000, 6, 0.707, 0, false} << 700 << 48000.0;
    QTest::newRow("peak -12 at 3k") << Band{2, 2500, -12, 4, 0, false} << 3000 << 48000.0;
    QTest::newRow("high shelf +8 at 20k") << Band{3, 6000, 8, 0.707, 0, false} << 20000 << 48000.0;
    QTest::newRow("low shelf -5 at 30") << Band{4, 200, -5, 0.9, 0, false} << 30 << 48000.0;
    QTest::newRow("all-pass 6 at 3k") << Band{5, 1000, 0, 0.707, 6, false} << 3000 << 48000.0;
    QTest::newRow("all-pass 12 at 300") << Band{5, 1000, 0, 0.707, 12, false} << 300 << 48000.0;
    // Slope 48 gives the same single section as 12, not a cascade of four.
    QTest::newRow("all-pass ignores slope") << Band{5, 1000, 0, 2, 48, false} << 1500 << 48000.0;
}

void TestEqFilter::response()
{
    QFETCH(Band, band);
    QFETCH(int, frequency);
    QFETCH(double, fs);
    // Start values that no row expects, so an output left unwritten fails.
    double out[2] = {99, 99};
    // The false and the 1 mean that the sampling rate is not divided; response_divided_rate covers
    // the other case.
    calc_eq_response(frequency, band.type, band.f0, band.gain, band.q, band.slope, out, band.use_q, false, 1, fs);
    const auto want = cascade(band_sections(band, fs), frequency * g_eq_two_pi / fs);
    COMPARE_REL(out[0], want.first);
    // Compared without allowing a difference of 2 pi, so the phase has to be summed section by
    // section just as in cascade.
    COMPARE_REL(out[1], want.second);
}

void TestEqFilter::response_reference_values_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("peak at f0") << Band{2, 1000, 6, 0.707, 0, false} << 1000 << 6.0 << 0.0 << 1e-6;
    // The four section gains at f0 multiply to 0.7071, or -3.0103 dB, and the phase is 4 * pi/2.
    QTest::newRow("HP 48 at f0, phase not wrapped")
        << Band{0, 1000, 0, 0.707, 48, false} << 1000 << -3.0103 << 6.2831853 << 1e-4;
    // Far below the corner each section turns by nearly pi, so the phase approaches 4 pi = 12.566.
    // The gain is close to 160 * log10(20 / 1000) = -271.8 dB, with the pre-warping making up the
    // small rest. The expected numbers are rounded, hence the wider tolerance.
    QTest::newRow("HP 48 at 20 Hz") << Band{0, 1000, 0, 0.707, 48, false} << 20 << -271.93 << 12.464 << 5e-3;
    // An overall quality of 2 means a gain of 2 at f0, about 6.02 dB, split over two sections that
    // each turn the phase by -pi/2.
    QTest::newRow("LP 24 Q2 at f0") << Band{1, 1000, 0, 2, 24, true} << 1000 << 6.02 << -g_eq_pi << 5e-3;
    QTest::newRow("LP 24 Q0.707 with q") << Band{1, 1000, 0, 0.707, 24, true} << 1000 << -3.0103 << -g_eq_pi << 1e-4;
    QTest::newRow("LP 24 Q0.707 without q")
        << Band{1, 1000, 0, 0.707, 24, false} << 1000 << -3.0103 << -g_eq_pi << 1e-4;
    QTest::newRow("all-pass 6 at f0") << Band{5, 1000, 0, 0.707, 6, false} << 1000 << 0.0 << -g_eq_pi / 2 << 1e-6;
    QTest::newRow("all-pass 12 at f0") << Band{5, 1000, 0, 0.707, 12, false} << 1000 << 0.0 << g_eq_pi << 1e-6;
    QTest::newRow("high shelf -6 at 0 Hz") << Band{3, 1000, -6, 0.707, 0, false} << 0 << 0.0 << 0.0 << 1e-9;
    // 24000 Hz is half the sampling rate, where the bilinear transform maps infinite analogue
    // frequency, so the shelf reaches its full -6 dB.
    QTest::newRow("high shelf -6 at fs/2") << Band{3, 1000, -6, 0.707, 0, false} << 24000 << -6.0 << 0.0 << 1e-6;
    QTest::newRow("high shelf 0 dB flat") << Band{3, 1000, 0, 0.707, 0, false} << 3000 << 0.0 << 0.0 << 1e-12;
    QTest::newRow("low shelf 0 dB flat") << Band{4, 1000, 0, 0.707, 0, false} << 50 << 0.0 << 0.0 << 1e-12;
    QTest::newRow("peak 0 dB flat") << Band{2, 1000, 0, 0.707, 0, false} << 1234 << 0.0 << 0.0 << 1e-12;
}

void TestEqFilter::response_reference_values()
{
    QFETCH(Band, band);
    QFETCH(int, frequency);
    QFETCH(double, gain);
    QFETCH(double, phase);
    QFETCH(double, tolerance);
    double out[2];
    calc_eq_response(frequency, band.type, band.f0, band.gain, band.q, band.slope, out, band.use_q, false, 1, 48000);
    QVERIFY2(std::fabs(out[0] - gain) < tolerance, qPrintable(QString::number(out[0], 'g', 12)));
    // A phase of exactly pi may come out as -pi per section.
    const double dp = std::fabs(out[1] - phase);
    // At a phase of pi, rounding decides the sign and moves the sum by 2 pi. A distance of 2 pi is
    // therefore accepted too, within its own narrow limit.
    QVERIFY2(dp < tolerance || std::fabs(dp - 2 * g_eq_pi) < 1e-6, qPrintable(QString::number(out[1], 'g', 12)));
}

void TestEqFilter::response_without_sections_data()
{
    // Unsigned, so that the largest 32-bit value can be tried as a type.
    QTest::addColumn<quint32>("type");
    QTest::addColumn<int>("slope");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<bool>("divide");
    QTest::addColumn<bool>("written");
    QTest::newRow("HP slope 6") << 0u << 6 << 1.0 << false << true;
    QTest::newRow("LP slope 0") << 1u << 0 << 1.0 << false << true;
    // Dividing a negative slope gives a negative section count, which must act like zero sections.
    QTest::newRow("LP slope -24") << 1u << -24 << 1.0 << false << true;
    QTest::newRow("type 6") << 6u << 12 << 1.0 << false << true;
    QTest::newRow("type huge") << 0xFFFFFFFFu << 12 << 1.0 << false << true;
    // A zero divisor leaves the outputs untouched even when division is switched off, as here.
    QTest::newRow("divisor 0") << 2u << 12 << 0.0 << false << false;
    QTest::newRow("divisor 0 divide") << 2u << 12 << 0.0 << true << false;
}

void TestEqFilter::response_without_sections()
{
    QFETCH(quint32, type);
    QFETCH(int, slope);
    QFETCH(double, divisor);
    QFETCH(bool, divide);
    QFETCH(bool, written);
    // Two different start values show whether the outputs were set to zero or left alone.
    double out[2] = {42, 43};
    calc_eq_response(1000, type, 1000, 6, 0.707, slope, out, false, divide, divisor, 48000);
    if (written) {
        QCOMPARE(out[0], 0.0);
        QCOMPARE(out[1], 0.0);
    } else {
        QCOMPARE(out[0], 42.0);
        QCOMPARE(out[1], 43.0);
    }
}

void TestEqFilter::response_divided_rate()
{
    // w uses 48000/3.5 = 13714.2857...; the designs use 13714.
    const Band band{2, 1000, 6, 0.707, 0, false};
    double out[2];
    calc_eq_response(1800, band.type, band.f0, band.gain, band.q, band.slope, out, false, true, 3.5, 48000);
    // The designs and the evaluation frequency use different rates on purpose: the integer 13714
    // for the coefficients, the exact quotient for w.
    const auto want = cascade(band_sections(band, 13714), 1800 * g_eq_two_pi / (48000 / 3.5));
    COMPARE_REL(out[0], want.first);
    COMPARE_REL(out[1], want.second);
    const auto whole = cascade(band_sections(band, 48000 / 3.5), 1800 * g_eq_two_pi / (48000 / 3.5));
    // Shows that the truncation is visible at this frequency. If both rates gave nearly the same
    // gain, the comparisons above could not tell which one the code uses.
    QVERIFY(std::fabs(out[0] - whole.first) > 1e-7);
}

void TestEqFilter::dsp_sections_match_polynomial_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<double>("gain");
    QTest::newRow("peak +6") << 0 << 6.0;
    QTest::newRow("peak -8") << 0 << -8.0;
    QTest::newRow("low shelf +5") << 1 << 5.0;
    QTest::newRow("low shelf -5") << 1 << -5.0;
    QTest::newRow("high shelf +3") << 2 << 3.0;
    QTest::newRow("high shelf -10") << 2 << -10.0;
    QTest::newRow("all-pass") << 3 << 0.0;
}

void TestEqFilter::dsp_sections_match_polynomial()
{
    QFETCH(int, which);
    QFETCH(double, gain);
    const double f0 = 1200;
    const double q = 1.3;
    double a[3];
    double b[3];
    Section want;
    switch (which) {
    case 0:
        // The dsp_ functions take the rate before the output arrays, while the design_ functions
        // take it after them, and they report success through their return value.
        QVERIFY(dsp_peak(gain, f0, q, 48000, a, b));
        want = peak_section(gain, f0, q, 48000);
        break;
    case 1:
        QVERIFY(dsp_low_shelf(gain, f0, q, 48000, a, b));
        want = shelf_section(false, gain, f0, q, 48000);
        break;
    case 2:
        QVERIFY(dsp_high_shelf(gain, f0, q, 48000, a, b));
        want = shelf_section(true, gain, f0, q, 48000);
        break;
    default:
        QVERIFY(dsp_all_pass(f0, q, 48000, a, b));
        // Slope 12 selects the second-order branch of band_sections; the first-order one is not
        // compared here.
        want = band_sections(Band{5, f0, 0, q, 12, false}, 48000).first();
        break;
    }
    compare_coefs(b, want.b);
    // The expected denominator has its last two signs flipped, so that a filter can add all five
    // products: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
    compare_coefs(a, Coefs{1, -want.a[1], -want.a[2]});
}

void TestEqFilter::dsp_outputs_missing()
{
    double a[3];
    double b[3];
    double a2[2][3];
    double b2[2][3];
    double r[6][5];
    // All other arguments are valid in these calls, so the missing output is the only reason to
    // return false. Each line leaves out one of the outputs.
    QVERIFY(!dsp_peak(3, 1000, 1, 48000, nullptr, b));
    QVERIFY(!dsp_peak(3, 1000, 1, 48000, a, nullptr));
    QVERIFY(!dsp_low_shelf(3, 1000, 1, 48000, nullptr, b));
    QVERIFY(!dsp_high_shelf(3, 1000, 1, 48000, a, nullptr));
    QVERIFY(!dsp_all_pass(1000, 1, 48000, nullptr, b));
    QVERIFY(!dsp_butterworth_low_pass(24, 1000, 48000, nullptr, b2));
    QVERIFY(!dsp_butterworth_high_pass(24, 1000, 48000, a2, nullptr));
    QVERIFY(!dsp_butterworth_crossover(1000, 48000, 4, nullptr, r));
    QVERIFY(!dsp_chebyshev_crossover(1000, 48000, 4, r, nullptr));
    QVERIFY(!dsp_six_stage_low_pass(1000, 48000, nullptr));
    QVERIFY(!dsp_peak_bandwidth(1000, 3, 100, 48000, nullptr));
}

void TestEqFilter::dsp_flat_and_empty_cases()
{
    // A gain of exactly 0 takes the boost branch: b equals the unnegated a.
    for (const bool high : {false, true}) {
        double a[3];
        double b[3];
        QVERIFY(high ? dsp_high_shelf(0, 1000, 0.707, 48000, a, b) : dsp_low_shelf(0, 1000, 0.707, 48000, a, b));
        // Undoing the sign flip of a must give b, meaning that numerator and denominator cancel
        // and the shelf is flat.
        compare_coefs(b, Coefs{a[0], -a[1], -a[2]});
        // Without this, a plain {1, 0, 0} section would also satisfy the comparison above.
        QVERIFY(b[1] != 0);
    }
    // No sections below one section's slope; nothing is written.
    double a[1][3] = {{7, 7, 7}};
    double b[1][3] = {{7, 7, 7}};
    // 6 / 12 gives no section. The call still succeeds, and the 7s show that the array was not
    // written.
    QVERIFY(dsp_butterworth_low_pass(6, 1000, 48000, a, b));
    QCOMPARE(a[0][0], 7.0);
    double low[1][5] = {{7, 7, 7, 7, 7}};
    double high[1][5] = {{7, 7, 7, 7, 7}};
    // Order 1 halves to zero records, which counts as success as well.
    QVERIFY(dsp_butterworth_crossover(1000, 48000, 1, low, high));
    QVERIFY(dsp_chebyshev_crossover(1000, 48000, 0, low, high));
    QVERIFY(dsp_chebyshev_crossover(1000, 48000, -4, low, high));
    QCOMPARE(low[0][4], 7.0);
    QCOMPARE(high[0][0], 7.0);

    double rec[5];
    // A gain of 0 gives the plain pass-through record here, unlike the shelves above, which keep
    // their poles and zeros.
    QVERIFY(dsp_peak_bandwidth(1000, 0, 100, 48000, rec));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rec[i], i == 0 ? 1.0 : 0.0);
}

void TestEqFilter::crossovers()
{
    const double f0 = 2500;
    const int order = 8;
    const int n = order / 2;
    double low[4][5];
    double high[4][5];
    double la[4][3];
    double lb[4][3];
    double ha[4][3];
    double hb[4][3];
    QVERIFY(dsp_butterworth_crossover(f0, 48000, order, low, high));
    // Each order adds 6 dB per octave, so order 8 is slope 48, and both ways of asking give four
    // sections.
    QVERIFY(dsp_butterworth_low_pass(order * 6, f0, 48000, la, lb));
    QVERIFY(dsp_butterworth_high_pass(order * 6, f0, 48000, ha, hb));
    for (int j = 0; j < n; ++j) {
        const Section lw = pass_section(false, j, n, f0, 48000, g_eq_q_reference);
        const Section hw = pass_section(true, j, n, f0, 48000, g_eq_q_reference);
        // Layout of a crossover record: three numerator coefficients, then the two denominator
        // coefficients with flipped signs. The leading denominator coefficient is always 1 and is
        // left out.
        const double lrec[5] = {lw.b[0], lw.b[1], lw.b[2], -lw.a[1], -lw.a[2]};
        const double hrec[5] = {hw.b[0], hw.b[1], hw.b[2], -hw.a[1], -hw.a[2]};
        for (int i = 0; i < 5; ++i) {
            COMPARE_REL(low[j][i], lrec[i]);
            COMPARE_REL(high[j][i], hrec[i]);
        }
        compare_coefs(la[j], Coefs{1, -lw.a[1], -lw.a[2]});
        compare_coefs(lb[j], lw.b);
        compare_coefs(ha[j], Coefs{1, -hw.a[1], -hw.a[2]});
        compare_coefs(hb[j], hw.b);
    }

    // Six equal second-order Butterworth low-pass records.
    double six[6][5];
    double one[1][5];
    double dummy[1][5];
    QVERIFY(dsp_six_stage_low_pass(f0, 48000, six));
    // The high-pass result is not needed, but a null output would make the call return false.
    QVERIFY(dsp_butterworth_crossover(f0, 48000, 2, one, dummy));
    for (int r = 0; r < 6; ++r)
        for (int i = 0; i < 5; ++i)
            COMPARE_REL(six[r][i], one[0][i]);

    // Peak by bandwidth is the DSP peak with Q = f0 / bandwidth.
    double rec[5];
    double a[3];
    double b[3];
    QVERIFY(dsp_peak_bandwidth(f0, -4.5, 500, 48000, rec));
    // The bandwidth of 500 Hz at 2500 Hz corresponds to a Q of 5.
    QVERIFY(dsp_peak(-4.5, f0, f0 / 500, 48000, a, b));
    // dsp_peak already returns a with flipped signs, so the values go into the record as they are.
    const double want[5] = {b[0], b[1], b[2], a[1], a[2]};
    for (int i = 0; i < 5; ++i)
        COMPARE_REL(rec[i], want[i]);
}

void TestEqFilter::chebyshev_records()
{
    const double f0 = 1500;
    const double fs = 48000;
    for (const int order : {2, 4, 5, 6}) {
        // Order 5 gives two records, so only four of its five poles are covered.
        const int records = order / 2;
        double low[3][5];
        double high[3][5];
        QVERIFY(dsp_chebyshev_crossover(f0, fs, order, low, high));
        // The ripple factor eps is 0.2. This sets the ellipse on which the prototype's poles lie.
        const double v = std::asinh(1 / 0.2) / order;
        const double k = warp(f0, fs);
        double dc_gain = 1;
        double nyquist_gain = 1;
        for (int i = 0; i < records; ++i) {
            // Analogue pole pair of the Chebyshev prototype.
            const double theta = (2 * i + 1) * g_eq_pi / (2 * order);
            const double sigma = std::sinh(v) * std::sin(theta);
            const double omega = std::cosh(v) * std::cos(theta);
            // Squared distance of the pole pair from the origin, the constant term of s^2 + 2
            // sigma s + P.
            const double p = sigma * sigma + omega * omega;
            // The first record carries the ripple constant: its scale is 2.5, the others get 0.25.
            // For an even order n the product is 1 / (0.2 * 2^(n-1)), for example 2.5 * 0.25 =
            // 0.625 at order 4.
            const double scale = (i == 0 ? 2 / 0.2 : 1.0) / 4;
            // Low-pass P/(s^2 + 2 sigma s + P) with unit gain at DC, and
            // its s -> 1/s mirror P s^2/(P s^2 + 2 sigma s + 1) as high-pass.
            // The records drop P from the numerator and carry the gain
            // constant instead.
            const Section lw = bilinear(0, 0, 1, 1 / p, 2 * sigma / p, 1, k);
            const Section hw = bilinear(1, 0, 0, p, 2 * sigma, 1, k);
            // lw has unit gain at DC, so dividing by p turns its numerator from P into 1. The high
            // pass needs no division, as its numerator is built without P.
            const double lrec[5] = {lw.b[0] / p * scale, lw.b[1] / p * scale, lw.b[2] / p * scale, -lw.a[1], -lw.a[2]};
            const double hrec[5] = {hw.b[0] * scale, hw.b[1] * scale, hw.b[2] * scale, -hw.a[1], -hw.a[2]};
            for (int c = 0; c < 5; ++c) {
                QVERIFY2(close_rel(low[i][c], lrec[c], 1e-8), qPrintable(QStringLiteral("order %1").arg(order)));
                QVERIFY2(close_rel(high[i][c], hrec[c], 1e-8), qPrintable(QStringLiteral("order %1").arg(order)));
            }
            // Gain of one record at z = 1. The feedback terms are subtracted because the record
            // holds them with flipped signs.
            dc_gain *= (low[i][0] + low[i][1] + low[i][2]) / (1 - low[i][3] - low[i][4]);
            // The same at z = -1, where the middle coefficients change sign.
            nyquist_gain *= (high[i][0] - high[i][1] + high[i][2]) / (1 + high[i][3] - high[i][4]);
        }
        // The limit holds only when the records contain all poles, so order 5 is left out.
        if (order % 2 == 0) {
            // Even order: the ripple minimum 1/sqrt(1 + eps^2) at DC (low) and Nyquist (high).
            QVERIFY(std::fabs(dc_gain - 1 / std::sqrt(1.04)) < 1e-7);
            QVERIFY(std::fabs(nyquist_gain - 1 / std::sqrt(1.04)) < 1e-7);
        }
    }
}

void TestEqFilter::section_magnitude()
{
    const Section s = peak_section(7, 900, 1.1, 48000);
    for (const double w : {0.0, 0.1, 1.3, 3.1}) {
        // Takes the denominator before the numerator and expects plain polynomial signs, not those
        // of a DSP record.
        COMPARE_REL(dsp_section_magnitude(s.a[0], s.a[1], s.a[2], s.b[0], s.b[1], s.b[2], w),
                    std::abs(section_response(s, w)));
    }
    // z = -1 makes 1 + 2 z^-1 + z^-2 zero.
    QCOMPARE(dsp_section_magnitude(1, 2, 1, 1, 0, 0, g_eq_pi), 0.0);
    // A denominator of all zeros must give 0, not a division by zero.
    QCOMPARE(dsp_section_magnitude(0, 0, 0, 1, 0, 0, 0.5), 0.0);
}

namespace {

// A coefficient table with two channels; channel 1 holds three DSP peak
// sections in rows 13-27.
QList<SQvEqCoefRow> coefficient_table(QVector<Section> *sections)
{
    QList<SQvEqCoefRow> table;
    for (int row = 0; row < 30; ++row)
        table << SQvEqCoefRow{QStringLiteral("row%1").arg(row), {0.0, 0.0}};
    // Row 0 holds the rate divisor of each channel; the test reads its divisors back from here.
    table[0].values = {4.0, 2.0};
    const double gains[3] = {3, -6, 9};
    for (int k = 0; k < 3; ++k) {
        // Designed at 24000, which is 48000 over channel 1's divisor of 2. The centres are 500,
        // 1000 and 1500 Hz.
        const Section s = peak_section(gains[k], 500.0 * (k + 1), 1.5, 24000);
        sections->append(s);
        const double rec[5] = {s.b[0], s.b[1], s.b[2], -s.a[1], -s.a[2]};
        // Each section fills five consecutive rows, from 13 + 5k on. The last one written is 13 +
        // 10 + 4 = 27.
        for (int c = 0; c < 5; ++c)
            table[13 + 5 * k + c].values[1] = rec[c];
    }
    return table;
}

}  // namespace

void TestEqFilter::voltage_limit()
{
    QVector<Section> sections;
    const QList<SQvEqCoefRow> table = coefficient_table(&sections);
    const QList<double> divisors = {table[0].values[0], table[0].values[1]};
    const QList<double> references = {1.5, 2.5};
    for (const int frequency : {20, 700, 1500, 9000}) {
        // The frequency is measured against the divided rate, as the sections were designed for
        // it. All the frequencies stay below its half, 12000 Hz.
        const double w = frequency * g_eq_two_pi / (48000 / 2.0);
        double p = 1;
        for (const Section &s : sections)
            p *= std::abs(section_response(s, w));
        // Channel 1's reference, 2.5, is divided by the combined magnitude of the three sections
        // and multiplied by 10.
        COMPARE_REL(calc_voltage_limit(references, divisors, table, 1, frequency, 48000), 2.5 / p * 10);
    }
}

void TestEqFilter::voltage_limit_guards()
{
    QVector<Section> sections;
    QList<SQvEqCoefRow> table = coefficient_table(&sections);
    const QList<double> references = {1.5, 2.5};
    // A zero divisor for the requested channel falls back to 1.0, as do the other unusable inputs
    // below.
    QCOMPARE(calc_voltage_limit(references, {4.0, 0.0}, table, 1, 1000, 48000), 1.0);
    // Missing channel, short lists or rows: nothing is read out of range.
    QCOMPARE(calc_voltage_limit(references, {4.0, 2.0}, table, 2, 1000, 48000), 1.0);
    QCOMPARE(calc_voltage_limit(references, {4.0, 2.0}, table, -1, 1000, 48000), 1.0);
    QCOMPARE(calc_voltage_limit({1.5}, {4.0, 2.0}, table, 1, 1000, 48000), 1.0);
    // Keeps rows 0 to 26, so just the last coefficient of the third section is missing.
    QCOMPARE(calc_voltage_limit(references, {4.0, 2.0}, table.mid(0, 27), 1, 1000, 48000), 1.0);
    // Leaves this row without an entry for channel 1. It belongs to the second section, so the gap
    // lies in the middle of the coefficients. Done last because it alters the shared table.
    table[20].values = {0.0};
    QCOMPARE(calc_voltage_limit(references, {4.0, 2.0}, table, 1, 1000, 48000), 1.0);
}

void TestEqFilter::boost_curves()
{
    // Boost: centre 0, width 10, gain 6.
    QList<double> out;
    QVERIFY(calc_boost_curve(true, 0, 10, 6, levels_from({-20, -5, 0, 4, 5, 30}), &out));
    // Levels up to -5 pass unchanged, those from 5 on gain the full 6 dB. Between them the boost
    // is 6 - (x - 5)^2 * 6 / 100, which is 4.5 at level 0 and reaches 0 at -5, so the curve has no
    // step.
    const QList<double> boost = {-20, -5, 0 + 6 - 25 * 6 / 100.0, 4 + 6 - 1 * 6 / 100.0, 11, 36};
    compare_lists(out, boost);
    // The old entry must survive, which shows that results are appended and the caller has to
    // clear the list.
    out = {99};
    QVERIFY(calc_boost_curve(false, 0, 10, 6, levels_from({-20, 4}), &out));
    QCOMPARE(out, levels_from({99, -20, 4}));

    // Boost then compressor: ratio 2, threshold -10, knee 4, boost centre
    // -50, width 20, gain 6.
    out.clear();
    QVERIFY(
        calc_boost_compressor_curve(true, 2, -10, 4, -50, 20, 6, levels_from({-70, -55, -40, -18, -16, -14, 0}), &out));
    // Takes the level after the boost, since the compressor works on the boosted signal. The knee
    // spans -12 to -8 and 8 is twice its width; an input of -16 is boosted to -10 and comes out at
    // -10.25.
    auto knee = [](double y) { return y + (0.5 - 1) * std::pow(y + 10 + 2, 2) / 8; };
    const QList<double> combined = {
        -70, -55 + 6 - 225 * 6 / 400.0, -34, -12, knee(-10), -8 + (0.5 - 1) * 2, 6 + (0.5 - 1) * 16};
    compare_lists(out, combined);
}

void TestEqFilter::compressor_curves_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("makeup");
    QTest::addColumn<int>("axis_count");
    QTest::addColumn<QList<double>>("levels");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<bool>("result");
    // threshold -20, knee 10: knee from -25 to -15.
    const QList<double> levels = {-40, -25, -20, -15, 0};
    // s is the slope above the knee, normally 1 / ratio, and 20 is twice the knee width. At -20
    // with s = 0.25 this gives -20.9375; at the upper edge, -15, it gives -18.75, which meets the
    // straight part.
    auto knee = [](double x, double s) { return x + (s - 1) * std::pow(x + 25, 2) / 20; };
    QTest::newRow("ratio 4") << true << 4.0 << 0.0 << 5 << levels
                             << QList<double>{-40, -25, knee(-20, 0.25), -18.75, -15} << true;
    // This ratio gives a slope of 0.0001 instead of 1/30, so the output hardly rises above the
    // threshold.
    QTest::newRow("ratio 30 limiter slope")
        << true << 30.0 << 0.0 << 5 << levels
        << QList<double>{-40, -25, knee(-20, 0.0001), -20 + 5 * 0.0001, -20 + 20 * 0.0001} << true;
    // Above the knee the level is held at the threshold, but a level inside the knee ends the
    // calculation with false. The two results found before it stay in the list and the last level
    // is never reached.
    QTest::newRow("ratio 0 stops in the knee")
        << true << 0.0 << 0.0 << 5 << QList<double>{-40, -10, -20, 0} << QList<double>{-40, -20} << false;
    QTest::newRow("make-up gain on every level")
        << true << 4.0 << 3.0 << 5 << levels << QList<double>{-37, -22, knee(-20, 0.25) + 3, -15.75, -12} << true;
    QTest::newRow("disabled passes levels, no make-up") << false << 4.0 << 3.0 << 5 << levels << levels << true;
    // The shorter of the two lists sets the number of results, and that still counts as success.
    QTest::newRow("axis shorter than levels") << true << 4.0 << 0.0 << 2 << levels << QList<double>{-40, -25} << true;
    QTest::newRow("levels shorter than axis")
        << true << 4.0 << 0.0 << 5 << QList<double>{-40, 0} << QList<double>{-40, -15} << true;
    QTest::newRow("empty axis") << true << 4.0 << 0.0 << 0 << levels << QList<double>{} << false;
}

void TestEqFilter::compressor_curves()
{
    QFETCH(bool, enabled);
    QFETCH(double, ratio);
    QFETCH(double, makeup);
    QFETCH(int, axis_count);
    QFETCH(QList<double>, levels);
    QFETCH(QList<double>, expected);
    QFETCH(bool, result);
    const QList<double> axis = axis_of(axis_count);
    QList<double> out;
    // Rows without make-up gain test the plain function, the others the make-up variant.
    const bool ok = makeup == 0 ? calc_compressor_curve(enabled, -20, 10, ratio, axis, levels, &out)
                                : calc_compressor_makeup_curve(enabled, -20, 10, ratio, makeup, axis, levels, &out);
    // The list is compared after this even when false is expected, because a stopped calculation
    // keeps its partial results.
    QCOMPARE(ok, result);
    compare_lists(out, expected);
}

void TestEqFilter::expander_curve_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("use_previous");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("axis_count");
    QTest::addColumn<QList<double>>("levels");
    QTest::addColumn<QList<double>>("previous");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<bool>("result");
    // threshold -50, knee 10: knee from -55 to -45.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Quadratic between two straight lines. At -55 it meets the expansion line at -50 - 5r, at -45
    // it returns the level unchanged, and at -50 with ratio 2 it gives -51.25.
    auto knee = [](double x, double r) {
        const double u = x + 55;
        return -50 - r * 5 + r * u + (1 - r) * u * u / 20;
    };
    // Below the knee the distance to the threshold is multiplied by the ratio: -70 is 20 under it
    // and becomes -50 - 40 = -90.
    QTest::newRow("ratio 2") << true << false << 2.0 << 4 << QList<double>{-40, -45, -50, -70}
                             << QList<double>{0, 0, 0, 0} << QList<double>{-40, -45, knee(-50, 2), -90} << true;
    // The input comes from the previous list, so -60 becomes -70 and the zeros in levels have no
    // effect.
    QTest::newRow("previous levels") << true << true << 2.0 << 2 << QList<double>{0, 0} << QList<double>{-60, -30}
                                     << QList<double>{-70, -30} << true;
    // The formula would give -200 for the first level, which is raised to -120. NaN ends up at the
    // floor as well.
    QTest::newRow("floor at -120") << true << false << 3.0 << 3 << QList<double>{-100, -200, nan}
                                   << QList<double>{0, 0, 0} << QList<double>{-120, -120, -120} << true;
    // The previous values are copied as they are, without the floor, and the result is false
    // although the list is filled.
    QTest::newRow("disabled appends previous") << false << false << 2.0 << 2 << QList<double>{-40, -70}
                                               << QList<double>{-1, -200} << QList<double>{-1, -200} << false;
    QTest::newRow("ratio 0 stops in the knee") << true << false << 0.0 << 3 << QList<double>{-40, -50, -40}
                                               << QList<double>{0, 0, 0} << QList<double>{-40} << false;
    // Two levels for an axis of three: both are processed, but the call reports false. The
    // compressor returns true for the same kind of mismatch.
    QTest::newRow("last axis index not processed") << true << false << 2.0 << 3 << QList<double>{-40, -40}
                                                   << QList<double>{0, 0, 0} << QList<double>{-40, -40} << false;
}

void TestEqFilter::expander_curve()
{
    QFETCH(bool, enabled);
    QFETCH(bool, use_previous);
    QFETCH(double, ratio);
    QFETCH(int, axis_count);
    QFETCH(QList<double>, levels);
    QFETCH(QList<double>, previous);
    QFETCH(QList<double>, expected);
    QFETCH(bool, result);
    QList<double> out;
    QCOMPARE(calc_expander_curve(enabled, use_previous, -50, 10, ratio, axis_of(axis_count), levels, previous, &out),
             result);
    compare_lists(out, expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEqFilter)
#include "test_eq_filter.moc"
