/*
 * Draws an equalizer as a chart: a draggable point and response curves for each band, the summed
 * curves of the first band group and, in voltage mode, voltage curves. init_chart has to run
 * first, as it builds the axes, curves and points that the other methods look up by band name.
 * Setters store a band record, recompute its curves over m_grid through response and then refresh
 * the totals. Dragging goes the other way: a point's signals are turned into chart values and
 * emitted, and the owner answers with new band settings.
 */
#include "widgets/eq_chart.h"

#include "widgets/callout.h"
#include "widgets/tool_button.h"

#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QChart>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {

// These colours also identify the curves: series_on_hovered picks the unit and the axes of its
// callout from the pen colour of the hovered curve. Two kinds of curve that need different texts
// must not share a colour.
const QColor kBandGainColour(161, 161, 161);
const QColor kBandPhaseColour(133, 215, 209);
const QColor kTotalPhaseColour(50, 50, 209);
const QColor kTotalGainColour(0, 0, 0);
const QColor kVoltageColour(246, 166, 37);
const QColor kLimitedVoltageColour(109, 95, 213);

const QString kFontFamily = QStringLiteral("times");
const QString kDegree = QStringLiteral("\u00B0");

// First exponent of the voltage curve: log10(30).
constexpr double kVoltageStart = 1.4771212547196624;
constexpr int kVoltagePoints = 213;
constexpr double kGridStep = 0.01;
// Half the side of a band point.
constexpr double kPointHalf = 10.0;
// Voltage curves need two references and a full coefficient table.
constexpr int kReferenceCount = 2;
constexpr int kTableRows = 28;

QPen curve_pen(const QColor &colour)
{
    return QPen(QBrush(colour, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Pass filters are treated apart in two places: update_band_curves flips the sign of their
// response in voltage mode, and set_band_drag_area ties their height to the response.
bool is_pass_type(qint32 type)
{
    return type == static_cast<qint32>(EQvFilterType::HighPass) || type == static_cast<qint32>(EQvFilterType::LowPass);
}

// Whole part of x as an int; false for a position that is no number or
// lies beyond the int range (a frequency of 0 on the log axis).
bool truncated(double x, int *out)
{
    // A cast from double to int is undefined outside the int range, so the range is tested first.
    // The bounds are one further out because the cast drops the fraction: 2147483647.5 still gives
    // 2147483647.
    if (!std::isfinite(x) || x <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0
        || x >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0) {
        return false;
    }
    *out = static_cast<int>(x);
    return true;
}

// The band frequency truncated for the response (0 when it is no number
// or beyond the int range).
int truncated_frequency(double frequency)
{
    int f = 0;
    return truncated(frequency, &f) ? f : 0;
}

double degrees(double radians)
{
    return radians * 180.0 / g_eq_pi;
}

// Phase in (-pi, pi].
double wrapped_phase(double phase)
{
    // Subtracting the whole turns leaves 0 up to 2 pi, and the upper half is then moved down one
    // turn. A phase of 3.5 pi (630 degrees) loses one turn, becomes 1.5 pi and ends as -0.5 pi
    // (-90 degrees).
    double wrapped = phase - 2 * std::floor(phase / g_eq_two_pi) * g_eq_pi;
    if (wrapped > g_eq_pi) {
        wrapped -= g_eq_two_pi;
    } else if (wrapped < -g_eq_pi) {
        wrapped += g_eq_two_pi;
    }
    return wrapped;
}

// Whole frequencies at even steps of 0.01 in log10, from 10^start up to 10^end. A negative
// max_points means no cap on their number.
QVector<int> grid_from(double start, double end, int max_points)
{
    QVector<int> grid;
    double e = start;
    while (end >= e && (max_points < 0 || grid.size() < max_points)) {
        // The fraction is cut, so neighbours at the low end can coincide: from 20 Hz the second
        // and third points, 20.47 and 20.94, both become 20.
        grid.append(static_cast<int>(std::pow(10.0, e)));
        e += kGridStep;
    }
    return grid;
}

}  // namespace

// Leaves the chart unbuilt; init_chart gives the view its axes, curves and points.
CQvEqChart::CQvEqChart(QWidget *parent) : QChartView(parent) { }

CQvEqChart::CQvEqChart(const QStringList &band_names, const SQvEqAxisCfg &frequency, const SQvEqAxisCfg &left,
                       const SQvEqAxisCfg &right, const QString &name, const QStringList &label_texts,
                       bool voltage_mode, bool band_menu, QWidget *parent)
    : QChartView(parent)
{
    init_chart(band_names, frequency, left, right, name, label_texts, voltage_mode, band_menu);
}

// The span in log10 divided by the step gives 213 frequencies for 30 to 4000 Hz in voltage mode
// and 305 for 20 to 22000 Hz otherwise. Each curve update computes a response at every one of
// them.
QVector<int> CQvEqChart::frequency_grid(bool voltage_mode)
{
    if (voltage_mode) {
        return grid_from(std::log10(30.0), std::log10(4000.0), -1);
    }
    return grid_from(std::log10(20.0), std::log10(22000.0), -1);
}

// Counted instead of bounded by an end frequency: the last of the 213 points has the exponent
// 1.4771 + 212 * 0.01 = 3.5971, which gives 3954 Hz.
QVector<int> CQvEqChart::voltage_grid()
{
    QVector<int> grid;
    double e = kVoltageStart;
    for (int i = 0; i < kVoltagePoints; ++i) {
        grid.append(static_cast<int>(std::pow(10.0, e)));
        e += kGridStep;
    }
    return grid;
}

// Only forgets the pointers and deletes nothing, so discard_points must have run and the old chart
// must be held elsewhere. The sample rate, channel, gain offset and voltage data fall back to
// their defaults too: a caller that builds the chart again has to set them again.
void CQvEqChart::reset_members()
{
    m_chart = nullptr;
    m_frequency_axis = nullptr;
    m_top_axis = nullptr;
    m_left_axis = nullptr;
    m_right_axis = nullptr;
    m_callout = nullptr;
    m_total_phase = nullptr;
    m_total_gain = nullptr;
    m_voltage = nullptr;
    m_limited_voltage = nullptr;
    m_band_items.clear();
    m_extra_items.clear();
    m_bands.clear();
    m_extra_bands.clear();
    m_bands_visible = true;
    m_totals_visible = true;
    m_phase_visible = false;
    m_gain_offset = 0;
    m_sample_rate = 48000;
    m_channel = 0;
    m_table.clear();
    m_references.clear();
    m_divisors = {4.0, 4.0};
    m_voltage_limit = 10.0;
    m_label_items.clear();
    m_cursor_clip.release();
}

void CQvEqChart::discard_points()
{
    // The points are widgets of the view; the chart takes its axes, curves,
    // callout and labels with it.
    for (const SQvEqBandItems &items : qAsConst(m_band_items)) {
        delete items.point;
    }
    for (const SQvEqBandItems &items : qAsConst(m_extra_items)) {
        delete items.point;
    }
}

void CQvEqChart::init_chart(const QStringList &band_names, const SQvEqAxisCfg &frequency, const SQvEqAxisCfg &left,
                            const SQvEqAxisCfg &right, const QString &name, const QStringList &label_texts,
                            bool voltage_mode, bool band_menu)
{
    // The chart shown now: the view's own first one, or ours from an
    // earlier build. It goes once the view shows the new one.
    QChart *old_chart = chart();
    // The points go before the reset, because the maps that reset_members clears hold the pointers
    // needed to delete them.
    discard_points();
    reset_members();

    m_band_names = band_names;
    m_frequency_cfg = frequency;
    m_left_cfg = left;
    m_right_cfg = right;
    m_name = name;
    m_label_texts = label_texts;
    m_voltage_mode = voltage_mode;
    m_band_menu = band_menu;
    m_grid = frequency_grid(voltage_mode);

    build_chart();
    if (old_chart != m_chart) {
        delete old_chart;
    }

    // With no band set yet this draws the gain total as a flat line at 0 dB. Voltage data was
    // cleared by the reset, so the limited voltage curve stays empty until new data arrives.
    set_chart_enabled(true);
    for (const SQvEqBandItems &items : qAsConst(m_band_items)) {
        connect_point_drag(items.point);
    }
}

void CQvEqChart::style_axis(QAbstractAxis *axis) const
{
    axis->setLinePenColor(Qt::lightGray);
    axis->setGridLinePen(QPen(QBrush(Qt::lightGray, Qt::SolidPattern), 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    axis->setTitleFont(QFont(kFontFamily, 9, QFont::Normal));
    axis->setLabelsFont(QFont(kFontFamily, 7, QFont::Normal));
}

QSplineSeries *CQvEqChart::make_series(const QColor &colour, QAbstractAxis *value_axis, bool visible)
{
    auto *series = new QSplineSeries();
    series->setPen(curve_pen(colour));
    // The series has to be in the chart before an axis can be attached to it, and the axes have to
    // be there already. That is why build_chart adds the axes first and makes the curves last.
    m_chart->addSeries(series);
    series->attachAxis(m_frequency_axis);
    series->attachAxis(value_axis);
    series->setVisible(visible);
    connect(series, &QXYSeries::hovered, this, &CQvEqChart::series_on_hovered);
    return series;
}

// Makes the hidden point and curves of one band, for either group. The point is a child widget of
// the view, while the curves belong to the chart; this is why discard_points deletes only the
// points.
SQvEqBandItems CQvEqChart::make_band_items(const QString &name)
{
    SQvEqBandItems items;
    items.point = new CQvToolButton(name, m_band_menu, this);
    connect(items.point, &CQvToolButton::m_get_context_menu, this, &CQvEqChart::m_get_context_menu);
    connect(items.point, &CQvToolButton::m_context_menu_action, this, &CQvEqChart::m_context_menu_action);
    items.point->hide();
    items.gain = make_series(kBandGainColour, m_voltage_mode ? m_left_axis : m_right_axis, false);
    // In voltage mode the left axis carries volts, so there is no place for a phase curve. Without
    // one the phase member is not set here, and its users test it for null.
    if (m_left_cfg.flag && !m_voltage_mode) {
        items.phase = make_series(kBandPhaseColour, m_left_axis, false);
    }
    return items;
}

void CQvEqChart::connect_point_drag(CQvToolButton *point)
{
    // Unique: adding extra bands again must not report a drag twice.
    connect(point, &CQvToolButton::m_current_pos, this, &CQvEqChart::point_on_moved, Qt::UniqueConnection);
    connect(point, &CQvToolButton::m_left_press, this, &CQvEqChart::point_on_pressed, Qt::UniqueConnection);
    connect(point, &CQvToolButton::m_mouse_enter, this, &CQvEqChart::m_mouse_enter, Qt::UniqueConnection);
}

void CQvEqChart::build_chart()
{
    m_frequency_axis = new QLogValueAxis();
    m_frequency_axis->setRange(m_frequency_cfg.min, m_frequency_cfg.max);
    style_axis(m_frequency_axis);
    m_frequency_axis->setMinorGridLineVisible(true);
    m_frequency_axis->setMinorGridLinePen(m_frequency_axis->gridLinePen());
    m_frequency_axis->setMinorTickCount(8);
    m_frequency_axis->setTitleText(QStringLiteral("Frequency (Hz)"));
    m_frequency_axis->setLabelFormat(QStringLiteral("%d"));
    // The axis writes no numbers of its own; update_labels puts the given label texts below the
    // plot instead, at the frequencies they name.
    m_frequency_axis->setLabelsVisible(false);

    m_left_axis = new QValueAxis();
    QString left_title;
    if (m_voltage_mode) {
        left_title = QStringLiteral("Voltage (V)");
        m_left_axis->setLabelFormat(QStringLiteral("%.2f"));
        m_left_axis->setTickCount(11);
    } else {
        left_title = QStringLiteral("Phase (%0)").replace(QStringLiteral("%0"), kDegree);
        m_left_axis->setLabelFormat(QStringLiteral("%d"));
    }
    m_left_axis->setRange(m_left_cfg.min, m_left_cfg.max);
    style_axis(m_left_axis);
    if (m_left_cfg.flag) {
        m_left_axis->setTitleText(left_title);
    }
    m_left_axis->setLabelsVisible(m_left_cfg.flag);

    // No curve is attached to the top axis: it only follows the frequency range of the bottom one.
    m_top_axis = new QLogValueAxis();
    m_top_axis->setRange(m_frequency_cfg.min, m_frequency_cfg.max);
    m_top_axis->setLabelsVisible(false);

    m_right_axis = new QValueAxis();
    m_right_axis->setRange(m_right_cfg.min, m_right_cfg.max);
    style_axis(m_right_axis);
    m_right_axis->setLabelFormat(QStringLiteral("%d"));
    if (!m_voltage_mode) {
        m_right_axis->setTitleText(QStringLiteral("Gain (dB)"));
    }
    m_right_axis->setLabelsVisible(m_right_cfg.flag);

    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->addAxis(m_frequency_axis, Qt::AlignBottom);
    m_chart->addAxis(m_left_axis, Qt::AlignLeft);
    m_chart->addAxis(m_top_axis, Qt::AlignTop);
    m_chart->addAxis(m_right_axis, Qt::AlignRight);
    m_chart->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundVisible(false);
    // The view owns the new chart from here on and hands the previous one back to the caller, so
    // init_chart has to delete the old one itself.
    setChart(m_chart);
    setBackgroundBrush(QBrush(Qt::transparent));
    setRenderHint(QPainter::Antialiasing);

    for (const QString &name : qAsConst(m_band_names)) {
        m_band_items.insert(name, make_band_items(name));
    }

    const bool phase_curves = m_left_cfg.flag && !m_voltage_mode;
    if (phase_curves) {
        m_total_phase = make_series(kTotalPhaseColour, m_left_axis, false);
    }
    // Made in both modes, though hidden at first in voltage mode, because it also serves as the
    // ruler: points, drag limits, labels and dragged positions are mapped through its axes,
    // frequency and gain.
    m_total_gain = make_series(kTotalGainColour, m_right_axis, !m_voltage_mode);
    if (m_voltage_mode) {
        m_voltage = make_series(kVoltageColour, m_left_axis, true);
        m_limited_voltage = make_series(kLimitedVoltageColour, m_left_axis, true);
    }
}

// Adds a second group of bands with points and curves of their own. They take no gain offset and
// do not enter the totals. Names already in the group keep their items, and a new init_chart drops
// the whole group.
void CQvEqChart::add_extra_bands(const QStringList &names)
{
    if (m_chart == nullptr) {
        return;
    }
    for (const QString &name : names) {
        if (m_extra_items.contains(name)) {
            // A second point of the same name would be left without a record.
            continue;
        }
        m_extra_items.insert(name, make_band_items(name));
    }
    for (const SQvEqBandItems &items : qAsConst(m_extra_items)) {
        connect_point_drag(items.point);
    }
}

// Guards the access to m_divisors in response: with the two default divisors the channels 0 and 1
// pass.
bool CQvEqChart::channel_ok() const
{
    return m_channel >= 0 && m_channel < m_divisors.size();
}

// Checks all that calc_voltage_limit is handed: exactly 2 references, 28 table rows, and a
// divisor, a reference and a value in every row for the current channel. The curves that depend on
// this data are computed only when it holds.
bool CQvEqChart::voltage_data_ok() const
{
    if (m_references.size() != kReferenceCount || m_table.size() != kTableRows || !channel_ok()
        || m_channel >= m_references.size()) {
        return false;
    }
    for (const SQvEqCoefRow &row : m_table) {
        if (m_channel >= row.values.size()) {
            return false;
        }
    }
    return true;
}

// Puts the gain in dB into out[0] and the phase in radians into out[1]; out needs room for both.
// Callers check channel_ok first, as the divisor is read without a test here. The gain is passed
// apart from the band so that the totals can hand it over with its sign turned.
void CQvEqChart::response(const SQvEqBand &band, int frequency, double gain, double *out) const
{
    out[0] = 0;
    out[1] = 0;
    calc_eq_response(frequency, static_cast<quint32>(band.type), band.frequency, gain, band.q, band.slope, out,
                     band.use_q, m_voltage_mode, m_divisors.at(m_channel), m_sample_rate);
}

// Centres the point on the band's own response at its frequency. The response is computed at the
// whole frequency, but the point stands at the exact one: a band at 99.5 Hz takes its height from
// 99 Hz.
void CQvEqChart::place_point(CQvToolButton *point, const SQvEqBand &band, double offset)
{
    if (point == nullptr || m_chart == nullptr || m_total_gain == nullptr || !channel_ok()) {
        return;
    }
    double out[2];
    response(band, truncated_frequency(band.frequency), band.gain, out);
    const QPointF at = m_chart->mapToPosition(QPointF(band.frequency, out[0] + offset), m_total_gain);
    int x = 0;
    int y = 0;
    // move() sets the top left corner, hence half a side is taken off both ways. If either
    // coordinate cannot be held in an int, the point stays where it was.
    if (truncated(at.x() - kPointHalf, &x) && truncated(at.y() - kPointHalf, &y)) {
        point->move(x, y);
    }
}

// Recomputes both curves over the whole grid and swaps the points in with one replace each. The
// gain offset applies to the first group alone. Whether a curve is visible is not changed here.
void CQvEqChart::update_band_curves(const SQvEqBandItems &items, const SQvEqBand &band, bool first_group)
{
    if (!channel_ok()) {
        return;
    }
    const double offset = first_group ? m_gain_offset : 0.0;
    const bool pass = is_pass_type(band.type);
    QVector<QPointF> phase_points;
    QVector<QPointF> gain_points;
    phase_points.reserve(m_grid.size());
    gain_points.reserve(m_grid.size());
    double out[2];
    for (int f : qAsConst(m_grid)) {
        response(band, f, band.gain, out);
        phase_points.append(QPointF(f, degrees(out[1])));
        double y = out[0] + offset;
        if (m_voltage_mode) {
            // Decibels become volts around 10 V, with the response of pass filters negated. At
            // offset 0 a peak response of +6 dB and a pass response of -6 dB both give 10 * 10^(6
            // / 20), about 19.95 V, and 0 dB gives 10 V.
            const double x = pass ? offset - out[0] : out[0] + offset;
            y = 10 * std::pow(10.0, x / 20);
        }
        gain_points.append(QPointF(f, y));
    }
    if (items.phase != nullptr) {
        items.phase->replace(phase_points);
    }
    if (items.gain != nullptr) {
        items.gain->replace(gain_points);
    }
}

// Places the point and refreshes the curves before it shows them, so that no old shape appears.
// The phase curve is shown only while phases are switched on.
void CQvEqChart::show_band(const SQvEqBandItems &items, const SQvEqBand &band, double offset, bool first_group)
{
    if (items.point != nullptr) {
        place_point(items.point, band, offset);
        items.point->show();
    }
    update_band_curves(items, band, first_group);
    if (m_phase_visible && items.phase != nullptr) {
        items.phase->show();
    }
    if (items.gain != nullptr) {
        items.gain->show();
    }
}

void CQvEqChart::hide_band(const SQvEqBandItems &items)
{
    if (items.point != nullptr) {
        items.point->hide();
    }
    if (m_phase_visible && items.phase != nullptr) {
        items.phase->hide();
    }
    if (items.gain != nullptr) {
        items.gain->hide();
    }
}

SQvEqBand CQvEqChart::make_band(bool enabled, double frequency, double gain, const QString &type, double q,
                                qint32 slope, bool use_q)
{
    SQvEqBand band;
    band.enabled = enabled;
    band.frequency = frequency;
    band.gain = gain;
    // A name that is no filter type keeps type 6.
    band.type = 6;
    get_eq_type(type, &band.type);
    band.q = q;
    band.slope = slope;
    band.use_q = use_q;
    return band;
}

// Stores the band's record and shows or hides its items to match. The record goes in before the
// totals are refreshed, because update_total_curves reads m_bands. A name without items is
// ignored, so no record arises for it.
void CQvEqChart::set_group_band(bool first_group, const QString &name, const SQvEqBand &band)
{
    const QMap<QString, SQvEqBandItems> &group = first_group ? m_band_items : m_extra_items;
    if (!group.contains(name)) {
        return;
    }
    (first_group ? m_bands : m_extra_bands).insert(name, band);
    const SQvEqBandItems items = group.value(name);
    // A band can be enabled and still hidden while the bands are switched off. It counts in the
    // totals all the same, since they look only at the record's enabled flag.
    if (band.enabled && m_bands_visible) {
        show_band(items, band, first_group ? m_gain_offset : 0.0, first_group);
    } else {
        hide_band(items);
    }
    if (first_group && m_totals_visible) {
        update_total_curves();
    }
}

// The light path for a band that is already shown, for example during a drag: it moves what is
// visible but neither shows nor hides anything. A record is replaced only if set_group_band or
// set_bands_visible made one before, so the enabled flag given here reaches the totals but not the
// visibility.
void CQvEqChart::update_group_band(bool first_group, const QString &name, const SQvEqBand &band)
{
    const QMap<QString, SQvEqBandItems> &group = first_group ? m_band_items : m_extra_items;
    if (!group.contains(name)) {
        return;
    }
    QMap<QString, SQvEqBand> &bands = first_group ? m_bands : m_extra_bands;
    if (bands.contains(name)) {
        bands.insert(name, band);
    }
    const SQvEqBandItems items = group.value(name);
    // isVisibleTo asks whether the point would show if the view did. Bands are therefore kept up
    // to date while the view itself is hidden, such as on a tab page in the background.
    if (items.point != nullptr && items.point->isVisibleTo(this) && m_chart != nullptr && m_total_gain != nullptr) {
        place_point(items.point, band, first_group ? m_gain_offset : 0.0);
        update_band_curves(items, band, first_group);
    }
    if (first_group && m_totals_visible) {
        update_total_curves();
    }
}

void CQvEqChart::set_band(const QString &name, bool enabled, double frequency, double gain, const QString &type,
                          double q, qint32 slope, bool use_q)
{
    set_group_band(true, name, make_band(enabled, frequency, gain, type, q, slope, use_q));
}

void CQvEqChart::update_band(const QString &name, bool enabled, double frequency, double gain, const QString &type,
                             double q, qint32 slope, bool use_q)
{
    update_group_band(true, name, make_band(enabled, frequency, gain, type, q, slope, use_q));
}

void CQvEqChart::set_extra_band(const QString &name, bool enabled, double frequency, double gain, const QString &type,
                                double q, qint32 slope, bool use_q)
{
    set_group_band(false, name, make_band(enabled, frequency, gain, type, q, slope, use_q));
}

void CQvEqChart::update_extra_band(const QString &name, bool enabled, double frequency, double gain,
                                   const QString &type, double q, qint32 slope, bool use_q)
{
    update_group_band(false, name, make_band(enabled, frequency, gain, type, q, slope, use_q));
}

// Takes two opposite corners in chart values, x1 and y1 for the left top and x2 and y2 for the
// right bottom, and hands them to the point as pixel limits. The limits are not recomputed later:
// after a change of gain offset, axis mapping or view size the caller has to set them again.
void CQvEqChart::set_band_drag_area(const QString &name, double x1, double y1, double x2, double y2, bool enabled,
                                    double frequency, double gain, const QString &type, double q, qint32 slope,
                                    bool use_q)
{
    if (!m_band_items.contains(name)) {
        return;
    }
    // The flag is kept with the record; the limits do not depend on it.
    const SQvEqBand band = make_band(enabled, frequency, gain, type, q, slope, use_q);
    if (is_pass_type(band.type) && channel_ok()) {
        double out[2];
        response(band, truncated_frequency(frequency), gain, out);
        // A pass filter's point may move only sideways: both heights become its response at the
        // current frequency, which leaves a strip about 20 pixels high, the size of the point. The
        // y values passed in are dropped.
        y1 = out[0] + m_gain_offset;
        y2 = y1;
    }
    if (m_chart == nullptr || m_total_gain == nullptr) {
        return;
    }
    // The corners are cut to whole Hz and dB toward zero before they are mapped, so 99.9 Hz counts
    // as 99 and -3.5 dB as -3.
    const QPointF p1 = m_chart->mapToPosition(QPointF(std::trunc(x1), std::trunc(y1)), m_total_gain);
    const QPointF p2 = m_chart->mapToPosition(QPointF(std::trunc(x2), std::trunc(y2)), m_total_gain);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // All four limits are replaced together or not at all; one that does not fit an int keeps the
    // earlier area.
    if (truncated(p1.x() - kPointHalf, &left) && truncated(p1.y() - kPointHalf, &top)
        && truncated(p2.x() + kPointHalf, &right) && truncated(p2.y() + kPointHalf, &bottom)) {
        m_band_items.value(name).point->set_drag_limits(left, top, right, bottom);
    }
}

// Draws a band from curves the caller has computed. With show false the point is hidden along with
// the curves; with show true the point is left alone. The points last only until the next update
// of the band, but the pens stay, and a pen in another colour changes the callout that
// series_on_hovered gives the curve.
bool CQvEqChart::set_band_curves(const QString &name, bool &show, const QList<QPointF> &phase_points,
                                 const QList<QPointF> &gain_points, const QPen &phase_pen, const QPen &gain_pen)
{
    if (!m_band_items.contains(name)) {
        return false;
    }
    const SQvEqBandItems items = m_band_items.value(name);
    if (show) {
        if (items.phase != nullptr) {
            items.phase->replace(phase_points);
            items.phase->setPen(phase_pen);
            if (m_phase_visible) {
                items.phase->show();
            }
        }
        if (items.gain != nullptr) {
            items.gain->replace(gain_points);
            items.gain->setPen(gain_pen);
            items.gain->show();
        }
    } else {
        hide_band(items);
    }
    // The totals are still computed from the band records, not from the points handed in.
    if (m_totals_visible) {
        update_total_curves();
    }
    return true;
}

void CQvEqChart::set_band_highlight(const QString &name, bool highlighted)
{
    // An unknown name yields empty items, and the null test then ends the call without effect.
    const SQvEqBandItems items = m_band_items.value(name);
    if (items.point != nullptr) {
        items.point->set_highlighted(highlighted);
    }
}

void CQvEqChart::set_band_menu(const QString &name, const QStringList &items)
{
    const SQvEqBandItems band_items = m_band_items.value(name);
    if (band_items.point != nullptr) {
        band_items.point->set_menu_items(items);
    }
}

// Shows the enabled bands of the first group again, or hides them all. The records stay, so
// switching back on restores each band with its latest settings. The labels are placed again as
// well.
void CQvEqChart::set_bands_visible(bool visible)
{
    m_bands_visible = visible;
    for (auto it = m_band_items.cbegin(); it != m_band_items.cend(); ++it) {
        auto band = m_bands.find(it.key());
        if (band == m_bands.end()) {
            // A band that was never set gets a default record here, and from then on update_band
            // can replace it.
            band = m_bands.insert(it.key(), SQvEqBand());
        }
        if (!visible || !band->enabled) {
            hide_band(it.value());
        } else {
            show_band(it.value(), *band, m_gain_offset, true);
        }
    }
    update_labels();
}

void CQvEqChart::set_phase_visible(bool visible)
{
    m_phase_visible = visible;
    for (auto it = m_band_items.cbegin(); it != m_band_items.cend(); ++it) {
        if (it.value().phase != nullptr) {
            // Three things must agree before a band's phase curve shows: phases on, bands on and
            // the band enabled. The total phase depends likewise on phases and totals.
            it.value().phase->setVisible(visible && m_bands_visible && m_bands.value(it.key()).enabled);
        }
    }
    if (m_total_phase != nullptr) {
        m_total_phase->setVisible(visible && m_totals_visible);
    }
}

void CQvEqChart::set_total_visible(bool visible)
{
    m_totals_visible = visible;
    if (visible) {
        // While the totals are off, band changes skip their computation. The curves are therefore
        // brought up to date here, before they are shown.
        update_total_curves();
    }
    if (m_total_gain != nullptr) {
        m_total_gain->setVisible(visible);
    }
    if (m_phase_visible && m_total_phase != nullptr) {
        m_total_phase->setVisible(visible);
    }
}

void CQvEqChart::set_bands_enabled(bool enabled)
{
    for (const SQvEqBandItems &items : qAsConst(m_band_items)) {
        items.point->setEnabled(enabled);
    }
}

void CQvEqChart::set_chart_enabled(bool enabled)
{
    if (enabled) {
        if (m_totals_visible) {
            update_total_curves();
        }
    } else {
        if (m_total_phase != nullptr) {
            m_total_phase->hide();
        }
        if (m_total_gain != nullptr) {
            m_total_gain->hide();
        }
    }
    setEnabled(enabled);
}

// The offset is part of each point's height and each gain curve, so every visible band of the
// first group is placed and computed anew. Nothing is cached that could simply be shifted.
void CQvEqChart::set_gain_offset(double offset)
{
    m_gain_offset = offset;
    for (auto it = m_band_items.cbegin(); it != m_band_items.cend(); ++it) {
        const SQvEqBand band = m_bands.value(it.key());
        if (band.enabled && m_bands_visible) {
            show_band(it.value(), band, m_gain_offset, true);
        }
    }
    if (m_totals_visible) {
        update_total_curves();
    }
}

// Sums the responses of the enabled bands, in dB and in radians, at each grid frequency and adds
// the gain offset once. With no band enabled the gain is a flat line at the offset. Bands of the
// extra group have their records elsewhere and stay out.
void CQvEqChart::update_total_curves()
{
    if (m_chart == nullptr || !channel_ok()) {
        return;
    }
    QVector<SQvEqBand> enabled;
    for (const SQvEqBand &band : qAsConst(m_bands)) {
        if (band.enabled) {
            enabled.append(band);
        }
    }
    const bool limited = m_voltage_mode && voltage_data_ok();
    QVector<QPointF> phase_points;
    QVector<QPointF> gain_points;
    QVector<QPointF> limited_points;
    phase_points.reserve(m_grid.size());
    gain_points.reserve(m_grid.size());
    if (limited) {
        limited_points.reserve(m_grid.size());
    }
    double out[2];
    for (int f : qAsConst(m_grid)) {
        double total_gain = 0;
        double total_phase = 0;
        for (const SQvEqBand &band : qAsConst(enabled)) {
            // In voltage mode the gains enter with their sign turned; point_on_moved turns the
            // sign of a dragged height in the same way.
            response(band, f, m_voltage_mode ? -band.gain : band.gain, out);
            total_gain += out[0];
            total_phase += out[1];
        }
        gain_points.append(QPointF(f, total_gain + m_gain_offset));
        // Summed phases can run over several turns, so the sum is wrapped once at the end to fit
        // an axis of one turn.
        phase_points.append(QPointF(f, degrees(wrapped_phase(total_phase))));
        if (limited) {
            const double reference = m_references.at(m_channel);
            const double p =
                10 * reference / calc_voltage_limit(m_references, m_divisors, m_table, m_channel, f, m_sample_rate);
            // The reference cancels out: the result is the voltage limit at f divided by the total
            // gain as a factor. With a limit of 8 V, reference 1 and a total of 6 dB, p is 1.25,
            // value is 7.94 and the curve shows 4.01 V. At -6 dB it would be 15.96 V, which
            // m_voltage_limit cuts to 10 V by default.
            const double value = total_gain + m_gain_offset + 20 * std::log10(p);
            limited_points.append(QPointF(f, std::min(reference / std::pow(10.0, value / 20) * 10, m_voltage_limit)));
        }
    }
    if (m_total_phase != nullptr) {
        m_total_phase->replace(phase_points);
    }
    if (m_total_gain != nullptr) {
        m_total_gain->replace(gain_points);
    }
    if (m_voltage_mode && m_limited_voltage != nullptr) {
        // Without complete voltage data limited_points is empty, so this clears the curve instead
        // of leaving an outdated one.
        m_limited_voltage->replace(limited_points);
    }
}

void CQvEqChart::set_sample_rate(double sample_rate)
{
    // Redraws nothing: the curves use the new rate from their next update on.
    m_sample_rate = sample_rate;
}

// Stores the whole set at once and, unlike the single setters below, redraws nothing. The voltage
// curve follows with the next call that reaches update_voltage_curve.
void CQvEqChart::set_voltage_data(double sample_rate, double voltage_limit, const QList<double> &references,
                                  const QList<double> &divisors, const QList<SQvEqCoefRow> &table)
{
    m_sample_rate = sample_rate;
    m_voltage_limit = voltage_limit;
    m_references = references;
    m_divisors = divisors;
    m_table = table;
}

void CQvEqChart::set_voltage_limit(double limit)
{
    m_voltage_limit = limit;
    // The cap itself acts only on the limited voltage curve, which is redrawn through the totals
    // at the end of this call.
    update_voltage_curve();
}

void CQvEqChart::set_channel(qint32 channel)
{
    m_channel = channel;
    update_voltage_curve();
}

void CQvEqChart::set_reference_values(const QList<double> &references)
{
    m_references = references;
    update_voltage_curve();
}

void CQvEqChart::set_coefficient_table(const QList<SQvEqCoefRow> &table)
{
    m_table = table;
    // An empty table has no divisor row: the divisors stay.
    if (!m_table.isEmpty()) {
        // The first row doubles as the list of divisors, one for each channel. A row shorter than
        // the current channel number makes channel_ok fail, and band curves and totals then stop
        // updating.
        m_divisors = m_table.first().values;
    }
    update_voltage_curve();
}

// Draws the limit over frequency and then the totals, because the limited curve is derived from
// the same data. Outside voltage mode, or with incomplete data, it returns early and leaves the
// curves and totals as they are.
void CQvEqChart::update_voltage_curve()
{
    if (m_voltage == nullptr || !voltage_data_ok()) {
        return;
    }
    QVector<QPointF> points;
    points.reserve(kVoltagePoints);
    for (int f : voltage_grid()) {
        points.append(QPointF(f, calc_voltage_limit(m_references, m_divisors, m_table, m_channel, f, m_sample_rate)));
    }
    m_voltage->replace(points);
    if (m_totals_visible) {
        update_total_curves();
    }
}

// The first call creates the label items as children of the chart, which then owns them; later
// calls only place them again. They do not follow a resize by themselves.
void CQvEqChart::update_labels()
{
    if (!m_label_items.isEmpty() && m_label_items.size() == m_label_texts.size()) {
        for (int i = 0; i < m_label_items.size(); ++i) {
            place_label(m_label_items.at(i), m_label_texts.at(i));
        }
    } else if (m_label_items.isEmpty() && m_chart != nullptr) {
        for (const QString &text : qAsConst(m_label_texts)) {
            auto *item = new QGraphicsSimpleTextItem(m_chart);
            item->setText(text);
            item->setFont(QFont(kFontFamily, 7, QFont::Normal));
            place_label(item, text);
            m_label_items.append(item);
        }
    }
}

// Puts a label centred below the plot at the frequency its text names. The text has to be a plain
// number: "1000" is placed, while "1k" does not parse and is hidden.
void CQvEqChart::place_label(QGraphicsSimpleTextItem *item, const QString &text)
{
    item->setText(text);
    if (m_chart == nullptr || m_right_axis == nullptr || m_total_gain == nullptr) {
        return;
    }
    bool ok = false;
    const double x = text.toDouble(&ok);
    // A log axis has no place for a text that is no positive number.
    if (!ok || !(x > 0)) {
        // The test is written as !(x > 0) so that the text "nan", which parses as a number, ends
        // up here too.
        item->hide();
        return;
    }
    // Slightly below the lower edge, by 1.5 percent of the gain range: on an axis from -20 to 20
    // the label hangs at -20.6.
    const double y = m_right_axis->min() - 0.015 * (m_right_axis->max() - m_right_axis->min());
    const QPointF at = m_chart->mapToPosition(QPointF(x, y), m_total_gain);
    item->setPos(at.x() - item->boundingRect().width() / 2, at.y());
    item->show();
}

// Relies on sender(), so it works only as a slot of a point's signal; a direct call from elsewhere
// does nothing.
void CQvEqChart::point_on_pressed(bool pressed)
{
    auto *point = qobject_cast<CQvToolButton *>(sender());
    if (point == nullptr) {
        return;
    }
    if (pressed) {
        emit m_aperture_name(point->band_name());
        // The mouse is kept within the view for the length of the drag, until the button is
        // released. QRect counts both corners as inside, hence width() - 1 and height() - 1.
        m_cursor_clip.confine(QRect(mapToGlobal(QPoint(0, 0)), mapToGlobal(QPoint(width() - 1, height() - 1))));
    } else {
        m_cursor_clip.release();
    }
}

// Reports where a point was dragged to and changes no band itself: the record and the curves
// follow when the receiver calls update_band or set_band.
void CQvEqChart::point_on_moved(const QPoint &pos)
{
    auto *point = qobject_cast<CQvToolButton *>(sender());
    if (point == nullptr || m_chart == nullptr || m_total_gain == nullptr) {
        return;
    }
    m_cursor_clip.keep_inside();
    const QPointF value = m_chart->mapToValue(QPointF(pos), m_total_gain);
    // The height is read off the gain axis, so for a band of the first group it still contains the
    // gain offset. In voltage mode the sign is turned.
    emit m_current_coordinates(point->band_name(), value.x(), m_voltage_mode ? -value.y() : value.y());
}

void CQvEqChart::series_on_hovered(const QPointF &point, bool state)
{
    if (m_chart == nullptr) {
        return;
    }
    if (m_callout == nullptr) {
        // Made at the first hover and reused after that. It is a child of the chart and goes with
        // it when the chart is rebuilt.
        m_callout = new CQvCallout(m_chart);
    }
    if (!state) {
        m_callout->hide();
        return;
    }
    auto *series = qobject_cast<QXYSeries *>(sender());
    const QColor colour = series != nullptr ? series->pen().color() : QColor();

    const QString x_text = QString::number(point.x(), 'f', 0);
    const QString y_text = QString::number(point.y(), 'f', 2);
    QString text;
    // The position must be mapped through a series that uses the same axes as the hovered curve,
    // so each branch picks one: m_voltage for volts on the left axis, m_total_phase for phases.
    // Gain in dB keeps the default. A pen of any other colour is treated as gain in dB.
    QAbstractSeries *placing = m_total_gain;
    if (colour == kBandGainColour || colour == kTotalGainColour) {
        if (m_voltage_mode) {
            text = QStringLiteral("X: %1Hz  \nY2: %2V ").arg(x_text, y_text);
            placing = m_voltage;
        } else {
            text = QStringLiteral("X: %1Hz  \nY2: %2dB ").arg(x_text, y_text);
        }
    } else if (colour == kBandPhaseColour || colour == kTotalPhaseColour) {
        text = QStringLiteral("X: %1Hz \nY: %2%3 ").arg(x_text, y_text, kDegree);
        placing = m_total_phase;
    } else if (colour == kVoltageColour || colour == kLimitedVoltageColour) {
        text = QStringLiteral("X: %1Hz \nY: %2V ").arg(x_text, y_text);
        placing = m_voltage;
    } else {
        text = QStringLiteral("X: %1Hz  \nY: %2dB ").arg(x_text, y_text);
    }

    m_callout->set_colour(colour);
    m_callout->set_text(text);
    m_callout->set_anchor(point);
    m_callout->setZValue(11);

    int px = 0;
    int py = 0;
    // With no series to map through, or a position that fits no int, the anchor counts as 0, 0 and
    // the box lands near the top left corner.
    if (placing != nullptr) {
        const QPointF at = m_chart->mapToPosition(point, placing);
        if (!truncated(at.x(), &px) || !truncated(at.y(), &py)) {
            px = 0;
            py = 0;
        }
    }
    const int half_width = width() / 2;
    const int half_height = height() / 2;
    const int box_width = static_cast<int>(m_callout->rect().width());
    const int box_height = static_cast<int>(m_callout->rect().height());
    // The box opens toward the middle of the view so that it is not cut off at an edge. In a view
    // of 800 by 400 with the mouse at 700, 50, a box 100 wide goes to x = 700 - 15 - 100 = 585 and
    // y = 65. A position outside the view matches no quarter and leaves the box at 0, 0.
    const bool left = px >= 0 && px < half_width;
    const bool right = px >= half_width && px < width();
    const bool top = py >= 0 && py < half_height;
    const bool bottom = py >= half_height && py < height();
    int x = 0;
    int y = 0;
    if (left && top) {
        x = px + 15;
        y = py + 15;
    } else if (right && top) {
        x = px - 15 - box_width;
        y = py + 15;
    } else if (left && bottom) {
        x = px + 15;
        y = py - 15 - box_height;
    } else if (right && bottom) {
        x = px - 15 - box_width;
        y = py - 15 - box_height;
    }
    m_callout->set_position(x, y);
    m_callout->show();
}

QStringList CQvEqChart::band_names() const
{
    return m_band_names;
}

QString CQvEqChart::name() const
{
    return m_name;
}

bool CQvEqChart::is_voltage_mode() const
{
    return m_voltage_mode;
}

double CQvEqChart::gain_offset() const
{
    return m_gain_offset;
}

qint32 CQvEqChart::channel() const
{
    return m_channel;
}

QList<double> CQvEqChart::divisors() const
{
    return m_divisors;
}

// The pointers still belong to the view and the chart. They must not be deleted by the caller, and
// they dangle once init_chart has run again.
SQvEqBandItems CQvEqChart::band_items(const QString &name) const
{
    return m_band_items.value(name);
}

SQvEqBandItems CQvEqChart::extra_band_items(const QString &name) const
{
    return m_extra_items.value(name);
}

// A name without a record gives a default band, which cannot be told from one that was set to the
// same values.
SQvEqBand CQvEqChart::band(const QString &name) const
{
    return m_bands.value(name);
}

SQvEqBand CQvEqChart::extra_band(const QString &name) const
{
    return m_extra_bands.value(name);
}

QSplineSeries *CQvEqChart::total_gain_series() const
{
    return m_total_gain;
}

// Null in voltage mode and when the left axis is switched off by its flag, as no phase curves are
// made then.
QSplineSeries *CQvEqChart::total_phase_series() const
{
    return m_total_phase;
}

// Null outside voltage mode, like the limited curve below.
QSplineSeries *CQvEqChart::voltage_series() const
{
    return m_voltage;
}

QSplineSeries *CQvEqChart::limited_voltage_series() const
{
    return m_limited_voltage;
}

// Null until a curve has been hovered for the first time since the chart was built.
CQvCallout *CQvEqChart::callout() const
{
    return m_callout;
}

// Empty until update_labels has run. Items whose text is no positive number are in the list too,
// but hidden.
QList<QGraphicsSimpleTextItem *> CQvEqChart::label_items() const
{
    return m_label_items;
}

const CQvCursorClip &CQvEqChart::cursor_clip() const
{
    return m_cursor_clip;
}
