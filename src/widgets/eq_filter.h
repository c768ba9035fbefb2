#ifndef QV_WIDGETS_EQ_FILTER_H
#define QV_WIDGETS_EQ_FILTER_H

// Filter maths of the equalisers and dynamic range stages: second-order
// sections (biquads) for the six band types, the response of one band at
// one frequency, the coefficient designs in the form a chip's DSP takes,
// the magnitude of one such section, the voltage limit read from a DSP
// coefficient table, and the static level curves of boost, compressor,
// limiter and expander stages.
//
// Pure code: no widget, no state between calls, safe on any thread.
//
// Polynomial form: a = {a0, a1, a2}, b = {b0, b1, b2} with a0 = 1 for
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
// DSP form: the feedback coefficients are stored negated (a1' = -a1,
// a2' = -a2); as arrays {1, a1', a2'} and {b0, b1, b2}, or as a record of
// five values b0, b1, b2, a1', a2'.

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// The DSP and the equaliser chart were tuned with these truncated values of
// pi; every formula here uses them, not the full-precision constant.
constexpr double g_eq_pi = 3.14159265;
constexpr double g_eq_two_pi = 6.2831853;
// Q at which the Q-controlled pass sections equal the Butterworth ones.
constexpr double g_eq_q_reference = 0.707;
// Smallest linear gain that the polynomial-form shelves invert.
constexpr double g_eq_shelf_floor = 1e-15;
// asinh(1 / ripple factor): the Chebyshev ripple term.
constexpr double g_eq_asinh_term = 2.312438341272753;
// Chebyshev epsilon.
constexpr double g_eq_ripple_factor = 0.2;
// sin(pi / 4) with the truncated pi above.
constexpr double g_eq_butterworth_term = 0.7071067805519557;
// Compressor slope that replaces 1/30 (the limiter).
constexpr double g_eq_limiter_slope = 0.0001;
// Compressor ratio that selects the limiter slope.
constexpr double g_eq_limiter_ratio = 30.0;
// Lowest level the expander curve returns.
constexpr double g_eq_level_floor = -120.0;

// Filter type of an equaliser band.
enum class EQvFilterType : qint32 { HighPass = 0, LowPass = 1, Peak = 2, HighShelf = 3, LowShelf = 4, AllPass = 5 };

// Type names to EQvFilterType numbers: "HighPass" 0 ... "AllPass" 5.
extern const QMap<QString, int> g_eq_types;

// One row of a DSP coefficient table: a name and one value per channel.
// Row 0 holds the per-channel sample-rate divisors, rows 13-17, 18-22 and
// 23-27 three sections in DSP form (b0, b1, b2, a1', a2').
struct SQvEqCoefRow
{
    QString name;
    QList<double> values;
};

// True and *type written when name is a key of g_eq_types (exact,
// case-sensitive); false with *type unchanged otherwise.
bool get_eq_type(const QString &name, qint32 *type);

// --- Polynomial-form designs (write a[3] and b[3]) ---

// Section j of n of a Butterworth high-/low-pass of order 2n.
void design_high_pass(int j, int n, double f0, double *a, double *b, quint32 fs);
void design_low_pass(int j, int n, double f0, double *a, double *b, quint32 fs);
// Section j of n with the overall quality factor q (q = 0.707 gives the
// Butterworth sections).
void design_high_pass_q(int j, int n, double f0, double *a, double *b, quint32 fs, double q);
void design_low_pass_q(int j, int n, double f0, double *a, double *b, quint32 fs, double q);
// Peak with bandwidth f0/q in Hz.
void design_peak(double gain, double f0, double q, double *a, double *b, quint32 fs);
// High shelf: low frequencies pass at 0 dB, the gain applies above f0.
void design_high_shelf(double gain, double f0, double q, double *a, double *b, quint32 fs);
// Low shelf: the gain applies below f0.
void design_low_shelf(double gain, double f0, double q, double *a, double *b, quint32 fs);
// First-order all-pass for slope 6, second-order for any other slope.
void design_all_pass(int slope, double f0, double q, double *a, double *b, quint32 fs);

// --- Band response ---

// Gain in dB (out[0]) and phase in radians (out[1]) of one band at one
// frequency. A zero divisor leaves out untouched. With divide, fs is
// divided by the divisor first. type is an EQvFilterType number. Pass types
// use slope/12 sections and give {0, 0} below one section; a type outside
// EQvFilterType gives the neutral {0, 0}.
void calc_eq_response(int frequency, quint32 type, double f0, double gain, double q, int slope, double *out, bool use_q,
                      bool divide, double divisor, double fs);

// --- DSP-form designs (false without writing when an output is missing) ---

bool dsp_butterworth_low_pass(int slope, double f0, quint64 fs, double (*a)[3], double (*b)[3]);
bool dsp_butterworth_high_pass(int slope, double f0, quint64 fs, double (*a)[3], double (*b)[3]);
bool dsp_peak(double gain, double f0, double q, quint64 fs, double *a, double *b);
bool dsp_low_shelf(double gain, double f0, double q, quint64 fs, double *a, double *b);
bool dsp_high_shelf(double gain, double f0, double q, quint64 fs, double *a, double *b);
bool dsp_all_pass(double f0, double q, quint64 fs, double *a, double *b);
// order/2 five-value records for each output.
bool dsp_butterworth_crossover(double f0, quint64 fs, int order, double (*low)[5], double (*high)[5]);
bool dsp_chebyshev_crossover(double f0, quint64 fs, int order, double (*low)[5], double (*high)[5]);
bool dsp_six_stage_low_pass(double f0, quint64 fs, double (*out)[5]);
bool dsp_peak_bandwidth(double f0, double gain, double bandwidth, double fs, double *out);

// --- Other calculations ---

// |(b0 + b1 e^-jw + b2 e^-2jw) / (a0 + a1 e^-jw + a2 e^-2jw)|; 0 when the
// denominator is exactly 0.
double dsp_section_magnitude(double a0, double a1, double a2, double b0, double b1, double b2, double w);

// references[channel] / P * 10 with P the product of the magnitudes of the
// table's three DSP sections of that channel at the frequency; 1.0 when
// the channel's divisor is 0 or the lists and the table do not reach the
// channel or the section rows.
double calc_voltage_limit(const QList<double> &references, const QList<double> &divisors,
                          const QList<SQvEqCoefRow> &table, int channel, int frequency, double fs);

// --- Level curves (levels in dB; results are appended to *output) ---

bool calc_boost_curve(bool enabled, double centre, double width, double gain, const QList<double> &levels,
                      QList<double> *output);
bool calc_boost_compressor_curve(bool enabled, double ratio, double threshold, double knee, double boost_centre,
                                 double boost_width, double boost_gain, const QList<double> &levels,
                                 QList<double> *output);
bool calc_compressor_curve(bool enabled, double threshold, double knee, double ratio, const QList<double> &axis,
                           const QList<double> &levels, QList<double> *output);
bool calc_compressor_makeup_curve(bool enabled, double threshold, double knee, double ratio, double makeup_gain,
                                  const QList<double> &axis, const QList<double> &levels, QList<double> *output);
bool calc_expander_curve(bool enabled, bool use_previous, double threshold, double knee, double ratio,
                         const QList<double> &axis, const QList<double> &levels, const QList<double> &previous,
                         QList<double> *output);

#endif
